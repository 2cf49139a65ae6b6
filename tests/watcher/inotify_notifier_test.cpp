/*
 * Runs the notifier against real inotify watches on a temporary folder and checks which changes
 * reach its handler. The handler runs on the notifier's thread; Recorder stores each change there
 * under a mutex, and the test's thread waits for it with saw(). After hold(), the notifier's
 * thread stays inside the handler, so a test can alter the tree while the kernel's queue is not
 * being read. To show that something is not reported, tests wait for a later change or sleep
 * briefly before they look.
 */
#include "watcher/inotify_notifier.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "watcher/watch_manager.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ChangeKind, EveryInotifyEventHasItsKind) {
  struct Case {
    std::uint32_t mask;
    std::optional<ChangeKind> kind;
  };
  // IN_ISDIR doesn't alter the kind. Both halves of a move are Modify, not Remove and Create, and
  // IN_IGNORED yields no change at all: the kernel sends it when a watch is gone.
  const Case cases[] = {
      {IN_CREATE, ChangeKind::Create},
      {IN_CREATE | IN_ISDIR, ChangeKind::Create},
      {IN_DELETE, ChangeKind::Remove},
      {IN_DELETE_SELF, ChangeKind::Remove},
      {IN_MODIFY, ChangeKind::Modify},
      {IN_ATTRIB, ChangeKind::Modify},
      {IN_MOVED_FROM, ChangeKind::Modify},
      {IN_MOVED_TO | IN_ISDIR, ChangeKind::Modify},
      {IN_MOVE_SELF, ChangeKind::Modify},
      {IN_ACCESS, ChangeKind::Access},
      {IN_OPEN, ChangeKind::Access},
      {IN_CLOSE_WRITE, ChangeKind::Access},
      {IN_CLOSE_NOWRITE | IN_ISDIR, ChangeKind::Access},
      {IN_Q_OVERFLOW, ChangeKind::Other},
      {IN_UNMOUNT, ChangeKind::Other},
      {IN_IGNORED, std::nullopt},
      {0, ChangeKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(change_kind(c.mask), c.kind) << std::hex << c.mask;
}

TEST(WatchEvent, KindNamesAndLossyPaths) {
  // The byte 0xff can't occur in UTF-8, so it becomes U+FFFD in the JSON, and that text no longer
  // names the file on disk.
  EXPECT_EQ(watch_event({ChangeKind::Modify, {"/a/b\xff", "/c"}}),
            Json::parse(R"({"kind":"modify","paths":["/a/b\ufffd","/c"]})"));
  EXPECT_EQ(watch_event({ChangeKind::Other, {}}), Json::parse(R"({"kind":"other","paths":[]})"));
}

// Records changes; can hold the notifier's thread inside the handler to let the kernel's queue
// fill up meanwhile.
class Recorder {
 public:
  // The returned function keeps a pointer to this Recorder, so the Recorder must outlive the
  // notifier that calls it.
  InotifyNotifier::Handler handler() {
    return [this](const Change& change) {
      std::unique_lock lock(mutex_);
      changes_.push_back(change);
      changed_.notify_all();
      // The change is stored and announced before the hold. wait() gives up the mutex, so saw()
      // and changes() still work while the notifier's thread is stuck here.
      changed_.wait(lock, [this] { return !holding_; });
    };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  // Waits until a change satisfies `match`.
  bool saw(const std::function<bool(const Change&)>& match, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex_);
    // Looks at all changes recorded so far, so one that came before the call counts too.
    return changed_.wait_for(lock, timeout, [&] { return std::any_of(changes_.begin(), changes_.end(), match); });
  }
  bool saw(ChangeKind kind, const fs::path& path, std::chrono::milliseconds timeout = 5s) {
    return saw([&](const Change& c) { return c.kind == kind && c.paths == std::vector<std::string>{path.string()}; },
               timeout);
  }
  std::vector<Change> changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Change> changes_;
  bool holding_ = false;
};

class NotifierTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ruvo-watch-" + std::to_string(::getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    // The watched folder is one level down, which leaves root_ as a place outside it to move
    // things to.
    fs::create_directories(root_ / "tree");
  }
  void TearDown() override {
    // The notifier goes first, so that removing the folder isn't reported to the recorder.
    notifier_.reset();
    fs::remove_all(root_);
  }
  void start(bool recursive) {
    auto created = InotifyNotifier::create(recorder_.handler());
    ASSERT_TRUE(created.ok()) << created.error();
    notifier_ = std::move(created).value();
    auto watching = notifier_->watch(tree().string(), recursive);
    ASSERT_TRUE(watching.ok()) << watching.error();
  }
  fs::path tree() const { return root_ / "tree"; }
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path root_;
  Recorder recorder_;
  std::unique_ptr<InotifyNotifier> notifier_;
};

TEST_F(NotifierTest, ContentOfANewFolderThatPrecededItsWatchIsReportedAsCreated) {
  start(true);
  recorder_.hold();  // the notifier now waits inside the handler with the first change
  fs::create_directory(tree() / "a");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "a"));
  // All of this happens before the notifier can place a watch on "a".
  fs::create_directories(tree() / "a" / "b" / "c");
  touch(tree() / "a" / "b" / "c" / "file");
  recorder_.release();
  // The kernel queued no events for these, as their parents had no watch yet; the notifier has to
  // find them by listing the new folder.
  for (const fs::path& p : {tree() / "a" / "b", tree() / "a" / "b" / "c", tree() / "a" / "b" / "c" / "file"})
    EXPECT_TRUE(recorder_.saw(ChangeKind::Create, p)) << p;
  // And the new folders are watched from then on.
  touch(tree() / "a" / "b" / "c" / "later");
  EXPECT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "a" / "b" / "c" / "later"));
}

TEST_F(NotifierTest, AFolderRenamedWithinTheTreeIsFollowedUnderItsNewName) {
  fs::create_directories(tree() / "old" / "inner");
  start(true);
  fs::rename(tree() / "old", tree() / "new");
  EXPECT_TRUE(recorder_.saw(ChangeKind::Modify, tree() / "old"));
  EXPECT_TRUE(recorder_.saw(ChangeKind::Modify, tree() / "new"));
  // An inotify watch stays with the folder itself, not its path, and inner gets no event of its
  // own when its parent is renamed. The notifier must therefore correct the path it holds for
  // inner, or this file would be reported under old/inner.
  touch(tree() / "new" / "inner" / "f");
  EXPECT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "new" / "inner" / "f"));
}

TEST_F(NotifierTest, AFolderMovedOutOfTheTreeIsNoLongerWatched) {
  fs::create_directories(tree() / "leaving");
  start(true);
  fs::rename(tree() / "leaving", root_ / "outside");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Modify, tree() / "leaving"));
  touch(root_ / "outside" / "f");
  // One instance queues its events in order, so once marker is seen, an event for the earlier f
  // would have been recorded as well.
  touch(tree() / "marker");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "marker"));
  for (const Change& c : recorder_.changes())
    for (const std::string& p : c.paths) EXPECT_FALSE(p.ends_with("/f")) << p;
}

TEST_F(NotifierTest, ANonRecursiveWatchSeesOnlyDirectEntries) {
  fs::create_directories(tree() / "sub");
  start(false);
  touch(tree() / "sub" / "deep");
  fs::create_directory(tree() / "newdir");
  touch(tree() / "newdir" / "deeper");
  // Made last, so that events for the deeper files, if there were any, would come before this one.
  touch(tree() / "direct");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "direct"));
  EXPECT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "newdir"));
  for (const Change& c : recorder_.changes())
    for (const std::string& p : c.paths) EXPECT_TRUE(p.find("deep") == std::string::npos) << p;
}

TEST_F(NotifierTest, AQueueOverflowBecomesOneOtherChangeWithoutPaths) {
  start(true);
  recorder_.hold();
  touch(tree() / "first");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "first"));
  // More events than the kernel queues for one instance (fs.inotify.max_queued_events).
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  // Used if the file can't be opened; the failed read then leaves limit as it is.
  int limit = 16384;
  limit_file >> limit;
  // With a limit of 16384 this makes 8292 files and at least 24876 events, well past what the
  // queue takes.
  for (int i = 0; i < limit / 2 + 100; ++i) {
    const fs::path p = tree() / ("f" + std::to_string(i));
    touch(p);  // create, modify, close: three events each
  }
  // Made once the queue is full, so its creation is lost: found by the rescan and watched.
  fs::create_directories(tree() / "lost" / "deeper");
  recorder_.release();
  EXPECT_TRUE(recorder_.saw([](const Change& c) { return c.kind == ChangeKind::Other; }));
  // Leaves time for a second Other to arrive, and for the rescan to place its watches before the
  // last check.
  std::this_thread::sleep_for(200ms);
  const auto changes = recorder_.changes();
  const auto others = std::count_if(changes.begin(), changes.end(), [](const Change& c) { return c.kind == ChangeKind::Other; });
  EXPECT_EQ(others, 1);
  for (const Change& c : changes)
    if (c.kind == ChangeKind::Other) {
      EXPECT_TRUE(c.paths.empty());
    }
  touch(tree() / "lost" / "deeper" / "seen");
  EXPECT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "lost" / "deeper" / "seen"));
}

// Places real watches until `budget` runs out, then fails as the kernel does at its limit.
std::atomic<int> budget{0};
int limited_add_watch(int fd, const char* path, std::uint32_t mask) {
  // fetch_sub returns the value before the subtraction, so a budget of 1 allows one watch and the
  // next call fails.
  if (budget.fetch_sub(1) <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return ::inotify_add_watch(fd, path, mask);
}

TEST_F(NotifierTest, TheWatchLimitFailsTheWatchOrReportsTheFolderItMissed) {
  fs::create_directories(tree() / "a" / "b");
  fs::create_directories(tree() / "c");
  struct Case {
    int budget;
    bool starts;
  } cases[] = {{0, false}, {1, false}, {3, false}, {4, true}};  // the root and three folders
  for (const auto& c : cases) {
    auto instance = InotifyInstance::create(limited_add_watch);
    ASSERT_TRUE(instance.ok());
    auto notifier = InotifyNotifier::create(recorder_.handler(), *instance);
    ASSERT_TRUE(notifier.ok());
    // Set anew for each row, since failed calls push it below zero. With 3, one of the four
    // folders gets no watch, and that fails the whole call. With 4 all of them fit and nothing is
    // left for the folder made later.
    budget = c.budget;
    auto watching = (*notifier)->watch(tree().string(), true);
    EXPECT_EQ(watching.ok(), c.starts) << c.budget;
    if (!watching.ok()) {
      EXPECT_NE(watching.error().find("inotify watch limit is reached (fs.inotify.max_user_watches = "), std::string::npos)
          << watching.error();
      continue;
    }
    // The limit reached later: the new folder is reported as a change to look at again.
    fs::create_directories(tree() / "later");
    EXPECT_TRUE(recorder_.saw([&](const Change& ch) {
      return ch.kind == ChangeKind::Other && ch.paths == std::vector<std::string>{(tree() / "later").string()};
    }));
  }
}

TEST_F(NotifierTest, NotifiersShareOneInstanceAndEachKeepsItsWatches) {
  fs::create_directories(tree() / "sub");
  auto instance = InotifyInstance::create();
  ASSERT_TRUE(instance.ok());
  // More notifiers than the kernel's default 128 instances per user.
  std::vector<std::unique_ptr<InotifyNotifier>> notifiers;
  for (int i = 0; i < 300; ++i) {
    auto notifier = InotifyNotifier::create(recorder_.handler(), *instance);
    ASSERT_TRUE(notifier.ok());
    // Within one instance inotify gives the same descriptor for the same folder, so the 300
    // notifiers share descriptors. Removing one at the first release would silence the rest.
    ASSERT_TRUE((*notifier)->watch(tree().string(), true).ok()) << i;
    notifiers.push_back(std::move(notifier).value());
  }
  // Releasing all but one leaves that one's watches on the shared folders in place.
  notifiers.erase(notifiers.begin(), notifiers.end() - 1);
  touch(tree() / "sub" / "file");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "sub" / "file"));
  const auto creations = [&] {
    const auto changes = recorder_.changes();
    return std::count_if(changes.begin(), changes.end(), [](const Change& c) { return c.kind == ChangeKind::Create; });
  };
  std::this_thread::sleep_for(100ms);
  // All the notifiers report to the same recorder, so a released one that still delivered would
  // raise the count above 1.
  EXPECT_EQ(creations(), 1);
}

TEST_F(NotifierTest, NoChangeIsDeliveredOnceTheNotifierIsReleased) {
  start(true);
  touch(tree() / "before");
  ASSERT_TRUE(recorder_.saw(ChangeKind::Create, tree() / "before"));
  notifier_.reset();
  // Counted after the release, as the write and close events of before may still come in until
  // then.
  const auto count = recorder_.changes().size();
  touch(tree() / "after");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder_.changes().size(), count);
}

TEST(InotifyNotifierWatch, MissingPathFailsWithTheSystemText) {
  auto notifier = InotifyNotifier::create([](const Change&) {});
  ASSERT_TRUE(notifier.ok());
  auto watching = (*notifier)->watch("/no/such/folder", true);
  ASSERT_FALSE(watching.ok());
  EXPECT_EQ(watching.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace ruvo
