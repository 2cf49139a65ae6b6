#include "workspace/entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "support/temp_dir.h"
#include "workspace/documents.h"

namespace ruvo::workspace {
namespace {

using testing::TempDir;

// GIO reads XDG_DATA_HOME once, at its first use: point the Trash at a folder of our own before
// any test runs, so that nothing lands in the real user's Trash.
class TrashHome : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("XDG_DATA_HOME", (data_.path() + "/share").c_str(), 1); }

 private:
  TempDir data_;
};
[[maybe_unused]] const auto* const kTrashHome = ::testing::AddGlobalTestEnvironment(new TrashHome);

// A folder w opened as the root, with w/docs/deep/n.md saved as the authorized document.
struct AuthorizedDocument : ::testing::Test {
  AuthorizedDocument() {
    t.file("w/docs/deep/n.md", "n");
    t.file("w/docs-other/o.md", "o");
    EXPECT_TRUE(state.root_dir.set(t / "w").ok());
    EXPECT_TRUE(save_file_as(state, t / "w/docs/deep/n.md", "saved").ok());
  }
  std::optional<Path> document() { return state.authorized_file.get().value(); }

  TempDir t;
  RuvoState state;
};

TEST_F(AuthorizedDocument, FollowsTheMoveOfItsFolder) {
  ASSERT_EQ(move_entry(state, t / "w/docs", t / "w/renamed").value(), t / "w/renamed");
  EXPECT_EQ(document(), t / "w/renamed/deep/n.md");
}

TEST_F(AuthorizedDocument, FollowsItsOwnMove) {
  ASSERT_TRUE(move_entry(state, t / "w/docs/deep/n.md", t / "w/n2.txt").ok());
  EXPECT_EQ(document(), t / "w/n2.txt");
}

TEST_F(AuthorizedDocument, StaysWhenANeighbourWithASharedPrefixMoves) {
  ASSERT_TRUE(move_entry(state, t / "w/docs-other", t / "w/elsewhere").ok());
  EXPECT_EQ(document(), t / "w/docs/deep/n.md");
}

TEST_F(AuthorizedDocument, EndsWhenItsFolderGoesToTheTrash) {
  ASSERT_TRUE(delete_entry(state, t / "w/docs-other").ok());
  EXPECT_EQ(document(), t / "w/docs/deep/n.md");
  ASSERT_TRUE(delete_entry(state, t / "w/docs").ok());
  EXPECT_EQ(document(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(t / "w/docs"));
}

TEST(CopyRecursive, NeverOverwritesAnExistingFile) {
  TempDir t;
  t.file("src/a.md", "new");
  t.file("dst/a.md", "someone else's");
  // The folder exists already: the copy stops at once with the system's text.
  EXPECT_EQ(copy_recursive(t / "src", t / "dst").error(), "copyFailed: File exists (os error 17)");
  EXPECT_EQ(copy_recursive(t / "src/a.md", t / "dst/a.md").error(), "copyFailed: File exists (os error 17)");
  EXPECT_EQ(testing::slurp(t / "dst/a.md"), "someone else's");
}

TEST(CopyEntry, ACopyNeverKeepsSetuidOrSetgid) {
  TempDir t;
  RuvoState state;
  ASSERT_TRUE(state.root_dir.set(t / "w").ok());
  const struct {
    mode_t source;
    mode_t copy;
  } cases[] = {{06755, 0755}, {04700, 0700}, {02750, 0750}, {01777, 01777}, {0640, 0640}};
  for (const auto& c : cases) {
    const std::string name = "m" + std::to_string(c.source) + ".md";
    const auto source = t.file("w/" + name, "x");
    ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
    auto r = copy_entry(state, source, t / ("w/copy-" + name));
    ASSERT_TRUE(r.ok()) << r.error();
    struct stat st {};
    ASSERT_EQ(::stat((t / ("w/copy-" + name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy) << std::oct << c.source;
  }
}

TEST(ReadFile, OnlyRegularFilesAreOpened) {
  // A pipe would block the read until a writer came; a device such as zero would never end.
  TempDir t;
  RuvoState state;
  ASSERT_TRUE(state.root_dir.set(t / "w").ok());
  t.dir("w");
  ASSERT_EQ(::mkfifo((t / "w/pipe.md").c_str(), 0644), 0);
  const bool have_device = ::mknod((t / "w/zero.md").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
  for (const char* name : {"pipe.md", "zero.md"}) {
    if (std::string_view(name) == "zero.md" && !have_device) continue;
    EXPECT_EQ(read_file(state, t / (std::string("w/") + name)).error(), "notFound") << name;
  }
}

}  // namespace
}  // namespace ruvo::workspace
