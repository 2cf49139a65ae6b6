// Every workspace command against a swapper thread that keeps exchanging a folder inside the root
// with a link to a folder outside it (renameat2 RENAME_EXCHANGE, in a loop). Whatever the timing,
// no command may read, make, change or trash anything outside the root. Both ways of resolving
// beneath the root run: openat2 and the component walk used where openat2 is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "text/utf8.h"
#include "lib/unique_fd.h"
#include "workspace/beneath.h"
#include "workspace/documents.h"
#include "workspace/entries.h"
#include "workspace/tree.h"

namespace ruvo::workspace {
namespace {

using testing::slurp;
using testing::TempDir;

constexpr int kTries = 1000;
constexpr const char* kSecret = "SECRET outside the root";

// The outside folder's listing and contents, to compare before and after.
std::string snapshot(const std::string& dir) {
  std::string out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) out += n + "=" + (std::filesystem::is_regular_file(n) ? slurp(n) : "<dir>") + "\n";
  return out;
}

class Swapper {
 public:
  Swapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
    thread_ = std::thread([this] {
      while (!stop_.load(std::memory_order_relaxed))
        if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
    });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  long swaps() const { return swaps_.load(); }

 private:
  std::string a_, b_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

// The root w holds the folder w/sub; w/swap is a link to the folder outside, which holds files of
// the same names. The swapper exchanges w/sub and w/swap all the time.
struct Race : ::testing::TestWithParam<bool> {
  Race() {
    beneath::force_walk(GetParam());
    for (const char* name : {"doc.md", "victim.md", "deeper/outside-only.md"}) t.file(std::string("outside/") + name, kSecret);
    t.file("w/sub/doc.md", "inside");
    t.file("w/sub/deeper/inside.md", "inside");
    t.link("w/swap", t / "outside");
    EXPECT_TRUE(state.root_dir.set(t / "w").ok());
    before = snapshot(t / "outside");
  }
  ~Race() override { beneath::force_walk(false); }

  // Runs `command` kTries times against the swapper; the outside must be as it was.
  void race(const std::function<void(int)>& command) {
    {
      Swapper swapper(t / "w/sub", t / "w/swap");
      for (int i = 0; i < kTries; ++i) command(i);
      EXPECT_GT(swapper.swaps(), 0);
    }
    EXPECT_EQ(snapshot(t / "outside"), before);
  }
  std::string sub(const std::string& name) const { return t / ("w/sub/" + name); }

  TempDir t;
  RuvoState state;
  std::string before;
};

TEST_P(Race, ReadsNeverReadOutside) {
  race([&](int) {
    auto text = read_file(state, sub("doc.md"));
    if (text) {
      ASSERT_NE(text.value(), kSecret);
    }
    auto bytes = read_file_binary(state, sub("doc.md"));
    if (bytes) {
      ASSERT_NE(bytes->data, kSecret);
    }
  });
}

TEST_P(Race, SavesNeverWriteOutside) {
  race([&](int i) { (void)write_file(state, sub("doc.md"), "saved " + std::to_string(i)); });
}

TEST_P(Race, CreatesNeverMakeEntriesOutside) {
  race([&](int i) {
    (void)create_file(state, sub("new-" + std::to_string(i) + ".md"));
    (void)create_dir(state, sub("dir-" + std::to_string(i)));
  });
}

TEST_P(Race, MovesAndCopiesNeverReachOutside) {
  race([&](int i) {
    const std::string n = std::to_string(i);
    (void)copy_entry(state, sub("doc.md"), sub("copy-" + n + ".md"));
    (void)move_entry(state, sub("doc.md"), sub("moved-" + n + ".md"));
    (void)move_entry(state, sub("moved-" + n + ".md"), sub("doc.md"));
  });
}

TEST_P(Race, DeletesNeverTrashOutside) {
  for (int i = 0; i < kTries; ++i) {
    const std::string name = "victim-" + std::to_string(i) + ".md";
    t.file("outside/" + name, kSecret);
    t.file("w/sub/" + name, "inside");
  }
  before = snapshot(t / "outside");
  race([&](int i) { (void)delete_entry(state, sub("victim-" + std::to_string(i) + ".md")); });
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  const std::string trash = std::string(data) + "/Trash/files";
  if (std::filesystem::exists(trash))
    for (const auto& e : std::filesystem::recursive_directory_iterator(trash))
      if (e.is_regular_file()) {
        ASSERT_NE(slurp(e.path().string()), kSecret) << e.path();
      }
}

TEST_P(Race, TheTreeNeverListsOutside) {
  race([&](int) {
    auto tree = list_tree(state);
    if (!tree) return;
    const std::string json = tree_json_text(tree.value());
    ASSERT_EQ(json.find("outside-only.md"), std::string::npos) << json;
  });
}

// The mechanism itself, without timing: what opening beneath a folder reaches.
TEST_P(Race, OpeningBeneathTheRootNeverLeavesIt) {
  t.link("w/sub/back.md", "doc.md");             // a link that stays inside
  t.link("w/sub/up", t / "w/sub/deeper");         // an absolute link, even to inside
  const UniqueFd root(::open((t / "w").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct Case {
    const char* rel;
    bool opens;
  };
  const Case cases[] = {
      {"sub/doc.md", true},       {"", true},   {"sub", true},
      {"swap/doc.md", false},     {"swap", false},  // through the link to outside
      {"../outside/doc.md", false}, {"/etc/hostname", false},
      {"sub/up/inside.md", false},  // absolute links are refused either way
  };
  for (const auto& c : cases) {
    UniqueFd fd;
    const int err = beneath::open(root.get(), c.rel, O_RDONLY, 0, fd);
    EXPECT_EQ(err == 0, c.opens) << c.rel << ": " << err;
    if (!c.opens) {
      EXPECT_TRUE(beneath::left_folder(err)) << c.rel << ": " << err;
    }
  }
  // A link that stays inside is followed by openat2 and refused by the walk, which meets links
  // only when something was swapped after the check (checked paths are canonical).
  UniqueFd fd;
  EXPECT_EQ(beneath::open(root.get(), "sub/back.md", O_RDONLY, 0, fd), GetParam() ? ELOOP : 0);
}

INSTANTIATE_TEST_SUITE_P(BothResolvers, Race, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "ComponentWalk" : "Openat2";
                         });

}  // namespace
}  // namespace ruvo::workspace
