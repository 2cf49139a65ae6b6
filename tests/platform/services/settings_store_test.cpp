/*
 * Checks the key-value stores that hold the settings: their operations, the names they accept, and
 * when and how they reach the disk. A test changes a store through the handle from open(), then
 * either saves by name or calls changed() to arm the delayed save. That timer lives in the default
 * main context, so it fires only while a test iterates that context. The last test kills a child
 * process during a save to prove that the old file stays whole.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/services/settings_stores.h"
#include "support/temp_dir.h"

namespace ruvo::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::TempDir;

const Json kRecord = {{"theme", "dark"}, {"viewMode", "split"}, {"recentFiles", {"/a/b.md"}}};

// Runs the default main context (where the save timers live) until `done` or two seconds pass.
template <class Pred>
bool iterate_until(Pred done) {
  auto deadline = Clock::now() + 2s;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // Drains what is ready before the condition is asked again; the short sleep below keeps the
    // wait from spinning.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Parses without exceptions: broken text gives a discarded value, which fails the comparison in
// the test instead of ending it with a throw.
Json parse_file(const TempDir& dir, std::string_view name) {
  return Json::parse(dir.read(name), nullptr, false);
}

TEST(SettingsStore, OperationsAndTheFileTheyLeave) {
  TempDir dir;
  SettingsStores stores(dir.path());
  auto store = stores.open("settings.json");
  ASSERT_TRUE(store.ok()) << store.error();
  KeyValueStore& s = **store;

  EXPECT_EQ(s.length(), 0u);
  EXPECT_TRUE(s.get("ruvo-settings").is_null());
  s.set("ruvo-settings", kRecord);
  s.set("other", 3);
  s.set("ruvo-settings", kRecord);  // setting again keeps the entry's place
  EXPECT_EQ(s.get("ruvo-settings"), kRecord);
  EXPECT_TRUE(s.has("other"));
  // Entries keep the order they were first set in.
  EXPECT_EQ(s.keys(), Json({"ruvo-settings", "other"}));
  EXPECT_EQ(s.values(), Json({kRecord, 3}));
  // The arrays are spelled out because a braced list of pairs that start with a string would
  // become a JSON object.
  EXPECT_EQ(s.entries(), Json::array({Json::array({"ruvo-settings", kRecord}), Json::array({"other", 3})}));
  EXPECT_EQ(s.length(), 2u);
  EXPECT_TRUE(s.erase("other"));
  EXPECT_FALSE(s.erase("other"));
  EXPECT_FALSE(s.has("other"));

  ASSERT_TRUE(stores.save("settings.json").ok());
  EXPECT_EQ(parse_file(dir, "settings.json"), Json({{"ruvo-settings", kRecord}}));
  // A successful save clears the mark for unsaved changes.
  EXPECT_FALSE(s.dirty());

  // A second handle on the same name is the same store, not a second copy of the file.
  auto again = stores.open("settings.json");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, &s);

  // An emptied store is still written, as an empty object; the file is not removed.
  s.clear();
  EXPECT_EQ(s.length(), 0u);
  ASSERT_TRUE(stores.save("settings.json").ok());
  EXPECT_EQ(parse_file(dir, "settings.json"), Json::object());
}

TEST(SettingsStore, DamagedFileReadsAsEmptyAndIsReplacedOnSave) {
  // Some of these are valid JSON but not an object. The string with the zero byte needs its
  // explicit length 4, or it would end at that byte.
  const std::string damaged[] = {"", "{", "[1,2]", "null", "\"text\"", std::string("\xff\xfe\0{", 4),
                                 "{\"ruvo-settings\": {\"theme\": \"dark\""};
  for (const std::string& bytes : damaged) {
    TempDir dir;
    dir.file("settings.json", bytes);
    SettingsStores stores(dir.path());
    auto store = stores.open("settings.json");
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ((*store)->length(), 0u) << bytes;
    (*store)->set("ruvo-settings", kRecord);
    ASSERT_TRUE(stores.save("settings.json").ok());
    EXPECT_EQ(parse_file(dir, "settings.json"), Json({{"ruvo-settings", kRecord}})) << bytes;
  }
}

TEST(SettingsStore, UnreadableFileIsAnErrorNotAnEmptyStore) {
  TempDir dir;
  // A read failure has to stay apart from damage: treated as empty, settings that are merely
  // unreadable could be overwritten by the next save.
  dir.file("settings.json/inside", "x");  // a folder where the file should be
  SettingsStores stores(dir.path());
  auto store = stores.open("settings.json");
  ASSERT_FALSE(store.ok());
  EXPECT_NE(store.error().find("settings.json"), std::string::npos) << store.error();
}

TEST(SettingsStore, NamesThatLeaveTheDataFolderAreRefused) {
  // Covers absolute paths, parent steps at the start or hidden in the middle, and forms that are
  // not normalized, such as a doubled or trailing slash.
  for (std::string_view name : {"", "/etc/passwd", "../x.json", "a/../../x.json", "./x.json", "a//b.json", "a/"}) {
    auto checked = check_store_name(name);
    ASSERT_FALSE(checked.ok()) << name;
    EXPECT_EQ(checked.error(), "invalid store path: " + std::string(name));
  }
  // "..x.json" only begins with dots and is an ordinary file name.
  for (std::string_view name : {"settings.json", "sub/other.json", "..x.json"})
    EXPECT_TRUE(check_store_name(name).ok()) << name;
}

TEST(SettingsStore, SavesOnceTheDelayAfterTheLastChange) {
  TempDir dir;
  SettingsStores stores(dir.path());
  auto store = stores.open("settings.json");
  ASSERT_TRUE(store.ok());

  (*store)->set("ruvo-settings", Json{{"theme", "light"}});
  stores.changed("settings.json");
  // A second change within the delay restarts it.
  std::this_thread::sleep_for(60ms);
  // The sleep ran no callbacks, so a timer that is already due would fire here. The 60 ms must
  // stay below the default delay for this check to hold.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(dir.exists("settings.json")) << "saved before the delay ran out";
  (*store)->set("ruvo-settings", Json{{"theme", "dark"}});
  // Taken before the timer is restarted, so the measured time cannot come out shorter than the
  // delay.
  const auto last_change = Clock::now();
  stores.changed("settings.json");

  ASSERT_TRUE(iterate_until([&] { return dir.exists("settings.json"); }));
  EXPECT_GE(Clock::now() - last_change, SettingsStores::kSaveDelay);
  EXPECT_EQ(parse_file(dir, "settings.json"), Json({{"ruvo-settings", {{"theme", "dark"}}}}));
  EXPECT_FALSE((*store)->dirty());
}

TEST(SettingsStore, ReloadDropsUnsavedChangesAndTheirPendingSave) {
  TempDir dir;
  dir.file("settings.json", R"({"ruvo-settings": {"theme": "light"}})");
  // With a delay of 20 ms, a save left pending would fire well within the 100 ms waited below.
  SettingsStores stores(dir.path(), 20ms);
  auto store = stores.open("settings.json");
  ASSERT_TRUE(store.ok());
  (*store)->set("ruvo-settings", Json{{"theme", "dark"}});
  stores.changed("settings.json");
  ASSERT_TRUE(stores.reload("settings.json").ok());
  EXPECT_EQ((*store)->get("ruvo-settings"), Json({{"theme", "light"}}));

  // The file is never rewritten: no save is left to fire.
  struct stat before {};
  ::stat((dir / "settings.json").c_str(), &before);
  auto waited = Clock::now();
  // The condition is only elapsed time; the call serves to keep the main context running
  // meanwhile.
  iterate_until([&] { return Clock::now() - waited > 100ms; });
  struct stat after {};
  ::stat((dir / "settings.json").c_str(), &after);
  // A file replaced by a new one gets another inode, which shows a rewrite even if the content is
  // the same.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(SettingsStore, FlushAllWritesWhatTheTimerHasNotYet) {
  TempDir dir;
  {
    // Nothing iterates the main context in this test, so the timer cannot be what writes the
    // files.
    SettingsStores stores(dir.path(), 10s);
    // The second name lies in a folder that does not exist yet.
    for (const char* name : {"settings.json", "sub/extra.json"}) {
      auto store = stores.open(name);
      ASSERT_TRUE(store.ok());
      (*store)->set("k", name);
      stores.changed(name);
    }
    stores.flush_all();
  }
  EXPECT_EQ(parse_file(dir, "settings.json"), Json({{"k", "settings.json"}}));
  EXPECT_EQ(parse_file(dir, "sub/extra.json"), Json({{"k", "sub/extra.json"}}));
}

// A process that dies in the middle of writing the file (here: killed by the file-size limit
// after the first 64 KiB) leaves the previous settings whole.
TEST(SettingsStore, FileSurvivesACrashInTheMiddleOfASave) {
  TempDir dir;
  const Json seed = {{"ruvo-settings", {{"theme", "dark"}}}};
  dir.file("settings.json", seed.dump());
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Soft and hard limit are both 65536 bytes. The padding below is 1 MiB, so the write must
    // cross the limit, and SIGXFSZ then kills the child by default.
    rlimit limit{64 << 10, 64 << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SettingsStores stores(dir.path());
    auto store = stores.open("settings.json");
    (*store)->set("ruvo-settings", Json{{"theme", "light"}, {"padding", std::string(1 << 20, 'x')}});
    (void)stores.save("settings.json");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Proves that the child died while writing; had it ended normally, the checks below would say
  // nothing about a crash.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not cut short";

  EXPECT_EQ(parse_file(dir, "settings.json"), seed);
  SettingsStores reopened(dir.path());
  auto store = reopened.open("settings.json");
  ASSERT_TRUE(store.ok());
  EXPECT_EQ((*store)->get("ruvo-settings"), seed["ruvo-settings"]);
}

}  // namespace
}  // namespace ruvo::platform
