/*
 * Checks how the shared state behaves once code holding one of its locks has thrown, and how
 * queued paths are handed out. A test poisons one guarded field, then runs commands on the same
 * state to see which answer "lockPoisoned", which still work, and what a failing command had
 * already changed.
 */
#include "workspace/ruvo_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"
#include "workspace/documents.h"
#include "workspace/entries.h"
#include "workspace/tree.h"

namespace ruvo::workspace {
namespace {

using testing::TempDir;

// The exception has to pass out through with() to the caller; that is what marks the field as
// poisoned for later calls.
template <class T>
void poison(Guarded<T>& field) {
  EXPECT_THROW((void)field.with([](T&) { throw std::runtime_error("interrupted"); }), std::runtime_error);
}

// Taking empties the queue, and a second take succeeds with an empty list rather than an error.
TEST(RuvoState, PendingOpenPathsComeOutOnceInOrder) {
  RuvoState s;
  ASSERT_TRUE(s.queue_open_paths({"/a", "/b"}).ok());
  ASSERT_TRUE(s.queue_open_paths({"/c"}).ok());
  EXPECT_EQ(s.take_pending_open_paths().value(), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_TRUE(s.take_pending_open_paths().value().empty());
}

TEST(RuvoState, APoisonedFileLockFailsForeverAndSparesTheOthers) {
  TempDir t;
  const auto doc = t.file("w/a.md", "text");
  RuvoState s;
  poison(s.authorized_file);

  // The second round shows that a failed attempt does not clear the poison.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(close_file(s).error(), "lockPoisoned");
  EXPECT_EQ(s.read_state().error(), "lockPoisoned");
  // open_file clears the folder before it reaches the file lock: neither is set afterwards.
  ASSERT_TRUE(s.root_dir.set(t / "w").ok());
  EXPECT_EQ(open_file(s, doc).error(), "lockPoisoned");
  EXPECT_EQ(s.root().value(), std::nullopt);
  // set_root_dir sets the root, then fails on the file lock.
  EXPECT_EQ(set_root_dir(s, t / "w").error(), "lockPoisoned");
  // The root stays set despite the error, and list_tree and create_dir below work in it.
  EXPECT_EQ(s.root().value(), t / "w");
  // Commands that need only the root or the queue keep working.
  EXPECT_TRUE(list_tree(s).ok());
  EXPECT_TRUE(create_dir(s, t / "w/new").ok());
  EXPECT_TRUE(s.queue_open_paths({"/x"}).ok());
  EXPECT_EQ(s.take_pending_open_paths().value().size(), 1u);
}

TEST(RuvoState, APoisonedQueueDropsPaths) {
  RuvoState s;
  poison(s.pending_open_paths);
  EXPECT_EQ(s.queue_open_paths({"/a"}).error(), "lockPoisoned");
  EXPECT_EQ(s.take_pending_open_paths().error(), "lockPoisoned");
  EXPECT_TRUE(s.root_dir.set(std::string("/")).ok());
}

TEST(RuvoState, APoisonedRootLockStopsFolderCommands) {
  TempDir t;
  t.file("w/a.md");
  RuvoState s;
  poison(s.root_dir);
  EXPECT_EQ(list_tree(s).error(), "lockPoisoned");
  EXPECT_EQ(clear_workspace(s).error(), "lockPoisoned");
  EXPECT_EQ(create_file(s, t / "w/b.md").error(), "lockPoisoned");
  EXPECT_EQ(read_file(s, t / "w/a.md").error(), "lockPoisoned");
  // The file field has its own lock, so it can still be set.
  EXPECT_TRUE(s.authorized_file.set(t / "w/a.md").ok());
}

}  // namespace
}  // namespace ruvo::workspace
