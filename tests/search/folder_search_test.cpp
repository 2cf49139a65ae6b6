/*
 * Runs SearchManager over real temporary folders and checks the messages it sends through a
 * Channel. RecordingSink is the meeting point: send() stores what the manager delivers, and a test
 * waits in wait_done() or lets the manager go out of scope before it reads the list under the
 * sink's mutex. A file's message carries a "matches" array while the final one carries "done" and
 * a "matches" count, so the key "done" tells them apart.
 */
#include "search/folder_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace ruvo::search {
namespace {

// Keeps every message of every channel, in the order sent, and wakes a waiter on each.
struct RecordingSink : ChannelSink {
  bool send(std::uint32_t, const Json& message) override {
    std::lock_guard lock(mutex);
    messages.push_back(message);
    arrived.notify_all();
    return true;
  }
  // Waits (bounded) for a final message; returns whether one came.
  bool wait_done() {
    std::unique_lock lock(mutex);
    // The predicate scans the stored messages under the mutex, so a final message that came before
    // the wait began still counts, and a wake for a file's message goes back to waiting.
    return arrived.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const Json& m : messages)
        if (m.contains("done")) return true;
      return false;
    });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Json> messages;
};

TEST(SearchManager, CapsMatchesAndSendsTheFinalMessageLast) {
  testing::TempDir dir;
  // Six files with three hits hold 18; two per file would still allow 12, so the total cap of 5 is
  // what cuts the search short, for example as 2 + 2 + 1.
  for (int i = 0; i < 6; ++i) dir.file("d/f" + std::to_string(i) + ".md", "hit\nhit\nhit\n");
  auto sink = std::make_shared<RecordingSink>();
  SearchManager manager(Limits{.max_matches = 5, .max_per_file = 2, .max_file_bytes = 100}, 3);
  ASSERT_TRUE(manager.start(dir.path(), {"hit", false, true, false}, Channel(sink, 1)).ok());
  ASSERT_TRUE(sink->wait_done());
  std::lock_guard lock(sink->mutex);
  const Json& done = sink->messages.back();
  ASSERT_TRUE(done.contains("done"));
  EXPECT_EQ(done["matches"], 5);
  EXPECT_EQ(done["truncated"], true);
  std::size_t total = 0;
  for (std::size_t i = 0; i + 1 < sink->messages.size(); ++i) {
    const Json& file = sink->messages[i];
    EXPECT_FALSE(file.contains("done"));
    EXPECT_LE(file["matches"].size(), 2u);
    total += file["matches"].size();
  }
  EXPECT_EQ(total, 5u);
}

TEST(SearchManager, SkipsFilesOverTheCapAndCountsThem) {
  testing::TempDir dir;
  dir.file("small.md", "hit\n");
  // 101 + 4 = 105 bytes against a cap of 100, so this file goes to skipped.tooLarge and stays out
  // of the "files" count.
  dir.file("large.md", std::string(101, 'h') + "hit\n");
  auto sink = std::make_shared<RecordingSink>();
  SearchManager manager(Limits{.max_matches = 10, .max_per_file = 10, .max_file_bytes = 100}, 2);
  ASSERT_TRUE(manager.start(dir.path(), {"hit", false, true, false}, Channel(sink, 1)).ok());
  ASSERT_TRUE(sink->wait_done());
  std::lock_guard lock(sink->mutex);
  EXPECT_EQ(sink->messages.back()["skipped"]["tooLarge"], 1);
  EXPECT_EQ(sink->messages.back()["files"], 1);
}

// A manager that goes away (the host ends) with a search running stops it and waits for its
// threads: nothing is left to send on a channel whose host is gone.
TEST(SearchManager, EndingWithASearchRunningStopsItCleanly) {
  testing::TempDir dir;
  for (int i = 0; i < 2000; ++i) dir.file("d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".md", "nothing here\n");
  auto sink = std::make_shared<RecordingSink>();
  {
    // The inner scope runs the destructor before the list is read, with no wait_done(): the final
    // message must have been sent by the time it returns.
    SearchManager manager({}, 2);
    ASSERT_TRUE(manager.start(dir.path(), {"zzz", false, true, false}, Channel(sink, 1)).ok());
  }
  std::lock_guard lock(sink->mutex);
  ASSERT_FALSE(sink->messages.empty());
  EXPECT_TRUE(sink->messages.back().contains("done"));
}

TEST(SearchManager, AnUnreadableRootIsAnError) {
  SearchManager manager;
  auto sink = std::make_shared<RecordingSink>();
  auto started = manager.start("/nonexistent-ruvo-folder", {"x", false, true, false}, Channel(sink, 1));
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(started.error().starts_with("folderReadFailed: ")) << started.error();
}

}  // namespace
}  // namespace ruvo::search
