// The local history: the store on disk, the keeper behind the workspace's writes, and moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "history/history_commands.h"
#include "history/history_store.h"
#include "history/local_history.h"
#include "lib/unique_fd.h"
#include "support/temp_dir.h"
#include "workspace/documents.h"
#include "workspace/entries.h"

namespace ruvo::history {
namespace {

using ruvo::testing::slurp;
using ruvo::testing::TempDir;
using namespace std::chrono_literals;

// Times are in milliseconds: a day is 24 * 60 * 60 * 1000 = 86,400,000. The tests pass the time
// in, so ages come out the same on every run.
constexpr double kNow = 1'800'000'000'000.0;
constexpr double kDay = 86'400'000.0;

// Events the keeper sends, kept for the test to look at.
class RecordingEvents : public EventSink {
 public:
  // The lock allows the keeper to emit from another thread while the test reads.
  bool emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), payload});
    return true;
  }
  // Returns a copy made under the lock, so the caller can walk it while further events arrive.
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

// Bytes that do not compress, so a version's blob is about as large as the version.
std::string noise(std::uint32_t seed, std::size_t size) {
  std::string out;
  out.reserve(size);
  // Unsigned arithmetic wraps, which spreads neighbouring seeds far apart. The + 1 gives seed 0
  // the state 1; a state of 0 would stay 0 through every shift and xor below and produce only zero
  // bytes.
  std::uint32_t x = seed * 2654435761u + 1;
  while (out.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out.push_back(static_cast<char>(x));
  }
  return out;
}

// Reads every listed version in the order the store lists them, newest first. A version that
// cannot be read fails the test but keeps its place as a marker; entries the listing reports as
// corrupt do not appear here.
std::vector<std::string> contents(HistoryStore& store, const Path& path) {
  std::vector<std::string> out;
  auto listing = store.list(path);
  EXPECT_TRUE(listing.ok()) << listing.error();
  if (!listing) return out;
  for (const VersionInfo& v : listing.value().versions) {
    auto version = store.read(path, v.id);
    EXPECT_TRUE(version.ok()) << version.error();
    out.push_back(version ? version.value().bytes : "<unreadable>");
  }
  return out;
}

std::size_t files_in(const std::string& dir) {
  std::size_t count = 0;
  // The directory iterator throws on a missing directory, so a store that has written nothing
  // counts as 0 files.
  if (!std::filesystem::exists(dir)) return 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) count += entry.is_regular_file();
  return count;
}

// ---- the store by itself ----

struct LimitCase {
  const char* name;
  // The cases below fill the first three limits: days, versions per file, total bytes. 0 switches
  // a limit off.
  HistoryLimits limits;
  std::vector<std::pair<const char*, double>> records;  // (file, age in days), recorded in order
  std::vector<std::string> kept_a;                      // newest first, after prune
  std::vector<std::string> kept_b;
};

class LimitsPrune : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitsPrune, OldestGoFirst) {
  const LimitCase& c = GetParam();
  TempDir dir;
  HistoryStore store(dir / "history");
  // With the first three limits off, recording drops nothing by itself, and what is missing later
  // was removed by the prune.
  const HistoryLimits unlimited{0, 0, 0, 2097152};
  int n = 0;
  for (const auto& [file, age] : c.records) {
    // The running number counts across both files, so the fourth record of the "count" case starts
    // with "b.md3:". The text before the colon identifies a version, and a different noise seed
    // each time keeps any two from sharing a blob.
    const std::string bytes = std::string(file) + std::to_string(n) + ":" + noise(static_cast<std::uint32_t>(n + 1), 4000);
    ++n;
    ASSERT_TRUE(store.record(dir / file, bytes, "save", kNow - age * kDay, unlimited).ok());
  }
  // In the "age" case a limit of 30 days drops the versions aged 40, 31 and 35 days and keeps the
  // one of 29, which leaves b.md with none. In the "count" case only a.md0 goes, because the limit
  // of 2 applies to each file separately.
  ASSERT_TRUE(store.prune(c.limits, kNow).ok());
  auto prefixes = [&](const char* file) {
    std::vector<std::string> out;
    for (const std::string& bytes : contents(store, dir / file)) out.push_back(bytes.substr(0, bytes.find(':')));
    return out;
  };
  EXPECT_EQ(prefixes("a.md"), c.kept_a);
  EXPECT_EQ(prefixes("b.md"), c.kept_b);
}

INSTANTIATE_TEST_SUITE_P(
    Store, LimitsPrune,
    ::testing::Values(
        LimitCase{"count", {0, 2, 0, 2097152}, {{"a.md", 4}, {"a.md", 3}, {"a.md", 2}, {"b.md", 1}}, {"a.md2", "a.md1"}, {"b.md3"}},
        LimitCase{"age", {30, 0, 0, 2097152}, {{"a.md", 40}, {"a.md", 31}, {"a.md", 29}, {"b.md", 35}}, {"a.md2"}, {}},
        // Each version takes about 4 KB compressed: 10 KB of room keeps the two newest, whichever file.
        LimitCase{"total", {0, 0, 10000, 2097152}, {{"a.md", 5}, {"b.md", 4}, {"a.md", 3}, {"b.md", 2}}, {"a.md2"}, {"b.md3"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Store, AnIdenticalSaveAddsNothingAndEqualBytesShareOneBlob) {
  TempDir dir;
  HistoryStore store(dir / "history");
  const HistoryLimits limits;
  EXPECT_EQ(store.record(dir / "a.md", "same", "save", kNow, limits).value(), Recorded::Kept);
  // Only the time differs from the version before, and that alone does not make a new version. The
  // same bytes under b.md are kept, since that file has no version yet.
  EXPECT_EQ(store.record(dir / "a.md", "same", "save", kNow + 1, limits).value(), Recorded::Unchanged);
  EXPECT_EQ(store.record(dir / "b.md", "same", "save", kNow + 2, limits).value(), Recorded::Kept);
  // One byte over the limit. The size that counts is that of the text itself: a run of one letter
  // would compress to almost nothing. The refusal is a normal result, not an error.
  EXPECT_EQ(store.record(dir / "c.md", std::string(limits.max_version_bytes + 1, 'x'), "save", kNow, limits).value(),
            Recorded::TooLarge);
  EXPECT_EQ(contents(store, dir / "a.md"), std::vector<std::string>{"same"});
  EXPECT_EQ(contents(store, dir / "b.md"), std::vector<std::string>{"same"});
  EXPECT_TRUE(contents(store, dir / "c.md").empty());
  // Two versions, one blob, and nothing left behind by the text that was too large.
  EXPECT_EQ(files_in(dir / "history/blobs"), 1u);
}

TEST(Store, ACorruptIndexIsReportedMovedAsideAndStartedAfresh) {
  TempDir dir;
  HistoryStore store(dir / "history");
  const Path doc = dir / "a.md";
  ASSERT_TRUE(store.record(doc, "one", "save", kNow, {}).ok());
  const std::string index = store.index_path(doc);
  std::string bytes = slurp(index);
  // Flips one bit near the end and leaves the length as it was, so the checksum is what gives the
  // damage away.
  bytes[bytes.size() - 3] ^= 1;
  // The temporary stream closes at the end of this statement, so the damaged bytes are in the file
  // before the store reads it.
  std::ofstream(index, std::ios::binary) << bytes;

  // A damaged index does not make the listing fail: it succeeds with no versions and one corrupt
  // entry, and it is this call that moves the index aside.
  auto listing = store.list(doc);
  ASSERT_TRUE(listing.ok());
  EXPECT_TRUE(listing.value().versions.empty());
  ASSERT_EQ(listing.value().corrupt.size(), 1u);
  // Id 0 stands for the index as a whole, not for one of its versions.
  EXPECT_EQ(listing.value().corrupt[0].id, 0u);
  EXPECT_EQ(listing.value().corrupt[0].reason, "checksum mismatch");
  EXPECT_TRUE(std::filesystem::exists(index + ".corrupt"));

  ASSERT_TRUE(store.record(doc, "two", "save", kNow + 1, {}).ok());
  // Version "one" does not come back, because the new index starts from nothing.
  EXPECT_EQ(contents(store, doc), std::vector<std::string>{"two"});
}

TEST(Store, ADamagedBlobIsReportedAndSkippedNeverReadInPart) {
  TempDir dir;
  HistoryStore store(dir / "history");
  const Path doc = dir / "a.md";
  const std::string text(5000, 'a');
  for (const char* v : {"first version\n", "second version\n", "third version\n"})
    ASSERT_TRUE(store.record(doc, v + text, "save", kNow, {}).ok());
  auto listing = store.list(doc).value();
  ASSERT_EQ(listing.versions.size(), 3u);
  // These are copies, because listing is assigned again below while the ids and hashes are still
  // needed.
  const VersionInfo newest = listing.versions[0], middle = listing.versions[1], oldest = listing.versions[2];

  // The newest loses its blob; the middle one's frame is damaged past its header.
  std::filesystem::remove(store.blob_path(newest.hash));
  std::string frame = slurp(store.blob_path(middle.hash));
  // Xor with a non-zero value is certain to change the byte, and the frame keeps its length.
  frame[frame.size() / 2] ^= 0x55;
  std::ofstream(store.blob_path(middle.hash), std::ios::binary | std::ios::trunc) << frame;

  // Listing notices a blob that is absent but not one whose content is damaged: the middle version
  // is still among the two listed, and its damage only shows when it is read.
  listing = store.list(doc).value();
  ASSERT_EQ(listing.corrupt.size(), 1u);
  EXPECT_EQ(listing.corrupt[0].id, newest.id);
  EXPECT_EQ(listing.corrupt[0].reason, "missing blob");
  EXPECT_EQ(listing.versions.size(), 2u);

  auto damaged = store.read(doc, middle.id);
  ASSERT_FALSE(damaged.ok());
  EXPECT_TRUE(damaged.error().starts_with("historyCorrupt: ")) << damaged.error();
  EXPECT_EQ(store.read(doc, newest.id).error(), "historyCorrupt: missing blob");
  // Damage stays with the version it hit: the oldest still reads whole, although its two
  // neighbours are lost.
  EXPECT_EQ(store.read(doc, oldest.id).value().bytes, "first version\n" + text);
  // An id that was never given out has its own error, so a caller can tell it from a version that
  // existed and was damaged.
  EXPECT_EQ(store.read(doc, 99).error(), "historyNotFound");
}

TEST(Store, AFileLinkedIntoTheStoreIsNeverRead) {
  TempDir dir;
  HistoryStore store(dir / "history");
  const Path doc = dir / "a.md";
  ASSERT_TRUE(store.record(doc, "mine", "save", kNow, {}).ok());
  const VersionInfo v = store.list(doc).value().versions.at(0);
  const std::string secret = dir.file("secret.txt", "not history");
  std::filesystem::remove(store.blob_path(v.hash));
  // The link sits exactly where the blob was, and its target is a readable file, so a read that
  // followed links would open it without trouble.
  std::filesystem::create_symlink(secret, store.blob_path(v.hash));
  auto read = store.read(doc, v.id);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(read.error().starts_with("historyCorrupt")) << read.error();
}

TEST(Store, APathThatIsNotUtf8KeepsItsBytes) {
  TempDir dir;
  HistoryStore store(dir / "history");
  // The bytes E9 and FF are not valid UTF-8 here, though Linux file names may hold them.
  const Path odd = dir / "caf\xe9-\xff.md";
  const Path near = dir / "caf\xef\xbf\xbd-\xef\xbf\xbd.md";  // what a lossy decoding would make of it
  ASSERT_TRUE(store.record(odd, "latin-1 name", "save", kNow, {}).ok());
  EXPECT_EQ(contents(store, odd), std::vector<std::string>{"latin-1 name"});
  // If paths were decoded on the way into the index, both names would become the same text and
  // this file would show the other one's history.
  EXPECT_TRUE(contents(store, near).empty());
  ASSERT_TRUE(store.move(odd, dir / "renamed.md").ok());
  EXPECT_TRUE(contents(store, odd).empty());
  EXPECT_EQ(contents(store, dir / "renamed.md"), std::vector<std::string>{"latin-1 name"});
}

TEST(Store, AMoveCarriesFilesAndFoldersAndJoinsWhatTheTargetHad) {
  TempDir dir;
  HistoryStore store(dir / "history");
  const HistoryLimits limits;
  ASSERT_TRUE(store.record(dir / "notes/a.md", "a1", "save", kNow + 1, limits).ok());
  // A nested file shows that the move carries the whole subtree, not just the folder's direct
  // children.
  ASSERT_TRUE(store.record(dir / "notes/deep/b.md", "b1", "save", kNow + 2, limits).ok());
  ASSERT_TRUE(store.record(dir / "notes-other/c.md", "c1", "save", kNow + 3, limits).ok());
  // Recorded last but with the earliest time, so after the move it must sort below "a1", which is
  // one millisecond newer.
  ASSERT_TRUE(store.record(dir / "kept/a.md", "old a", "save", kNow, limits).ok());

  ASSERT_TRUE(store.move(dir / "notes", dir / "kept").ok());
  EXPECT_TRUE(contents(store, dir / "notes/a.md").empty());
  EXPECT_EQ(contents(store, dir / "kept/a.md"), (std::vector<std::string>{"a1", "old a"}));
  EXPECT_EQ(contents(store, dir / "kept/deep/b.md"), std::vector<std::string>{"b1"});
  // A sibling whose name only starts like the folder stays where it was.
  EXPECT_EQ(contents(store, dir / "notes-other/c.md"), std::vector<std::string>{"c1"});
  const auto ids = store.list(dir / "kept/a.md").value().versions;
  // Both were the first version of their own file, so their ids could be equal. Versions are read
  // and removed by path and id, so a joined history needs distinct ones.
  EXPECT_NE(ids[0].id, ids[1].id);
}

TEST(Store, TwoProcessesSavingTheSameFileKeepEveryVersion) {
  TempDir dir;
  const Path doc = dir / "shared.md";
  const HistoryLimits unlimited{0, 0, 0, 2097152};
  constexpr int kEach = 25;
  // Forks before either side creates its store, so each process opens the history for itself and
  // they meet only on disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HistoryStore store(dir / "history");
    bool ok = true;
    // A failure in the child cannot reach the parent's test result, so it is gathered here and
    // handed over as the exit status.
    for (int i = 0; i < kEach; ++i) ok = ok && store.record(doc, "child " + std::to_string(i), "save", kNow + i, unlimited).ok();
    // Leaves without running destructors or the test framework's shutdown: the child's copy of the
    // temporary directory object must not clean up while the parent still works there.
    std::_Exit(ok ? 0 : 1);
  }
  HistoryStore store(dir / "history");
  for (int i = 0; i < kEach; ++i)
    ASSERT_TRUE(store.record(doc, "parent " + std::to_string(i), "save", kNow + i, unlimited).ok());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::vector<std::string> kept = contents(store, doc);
  // 25 from each process makes 50. The texts all differ, so none is dropped as unchanged, and a
  // lost index update would show as a smaller number.
  EXPECT_EQ(kept.size(), 2u * kEach);
  EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), 2u * kEach);
  std::set<std::uint64_t> ids;
  const VersionListing listing = store.list(doc).value();
  for (const VersionInfo& v : listing.versions) ids.insert(v.id);
  // Both processes use the same times kNow + i, so ids taken from the time would collide.
  EXPECT_EQ(ids.size(), 2u * kEach);
}

// Whether some thread waits for a flock on the file with inode `inode`, as /proc/locks lists it.
bool flock_waited_for(ino_t inode) {
  std::ifstream locks("/proc/locks");
  // In /proc/locks the inode stands between a colon and a space. Searching with both keeps inode
  // 123 from matching 1234 or 5123.
  const std::string tail = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(tail) != std::string::npos) return true;
  return false;
}

TEST(Store, ABlobPrunedElsewhereWhileASaveWaitsForTheLockIsWrittenAgain) {
  TempDir dir;
  HistoryStore store(dir / "history");
  ASSERT_TRUE(store.record(dir / "a.md", "shared", "save", kNow, {}).ok());
  // Blobs are found by the hash of their content, so this is also the blob that b.md's save will
  // want.
  const std::string blob = store.blob_path(version_hash("shared"));
  ASSERT_TRUE(std::filesystem::exists(blob));

  // Another process holds the store: it prunes, and the blob b.md's save found goes.
  const std::string lock_path = dir / "history/lock";
  // A separate open gets its own flock, even within one process, so it shuts out the store just as
  // another process would. Without O_CREAT it also shows that the first save left a lock file.
  UniqueFd other(::open(lock_path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(other);
  ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
  // Filled by the thread and read only after join, which makes the access free of a race.
  std::optional<Result<Recorded>> recorded;
  std::thread saving([&] { recorded.emplace(store.record(dir / "b.md", "shared", "save", kNow + 1, {})); });
  struct stat st {};
  ASSERT_EQ(::stat(lock_path.c_str(), &st), 0);
  // Polls up to 10,000 times with a 1 ms pause and stops as soon as the save is seen waiting.
  // Removing the blob earlier would let the save simply find it missing, and the case would not be
  // tested.
  for (int i = 0; i < 10000 && !flock_waited_for(st.st_ino); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(flock_waited_for(st.st_ino));
  // The blob goes while the lock is still held, so when the save gets its turn, what it saw before
  // waiting no longer holds.
  ASSERT_EQ(::unlink(blob.c_str()), 0);
  ASSERT_EQ(::flock(other.get(), LOCK_UN), 0);
  saving.join();

  ASSERT_TRUE(recorded->ok()) << recorded->error();
  EXPECT_EQ(recorded->value(), Recorded::Kept);
  // An entry whose blob was missing would be listed as corrupt here.
  EXPECT_TRUE(store.list(dir / "b.md").value().corrupt.empty());
  EXPECT_EQ(contents(store, dir / "b.md"), std::vector<std::string>{"shared"});
}

TEST(Store, PruneRemovesBlobsNoVersionUsesAndLeftovers) {
  TempDir dir;
  HistoryStore store(dir / "history");
  const Path doc = dir / "a.md";
  ASSERT_TRUE(store.record(doc, "one", "save", kNow, {}).ok());
  ASSERT_TRUE(store.record(doc, "two", "save", kNow + 1, {}).ok());
  const auto versions = store.list(doc).value().versions;
  // Index 1 is the older version, "one". Removing it takes it out of the listing but leaves its
  // blob, which the prune below then counts as its one removed blob.
  ASSERT_TRUE(store.remove(doc, versions[1].id).value());
  // Removing a version that is already gone is no error; the value just says that nothing was
  // removed.
  EXPECT_FALSE(store.remove(doc, versions[1].id).value());
  dir.file("history/files/0123.index.AbCdEf", "an interrupted write");
  auto report = store.prune({}, kNow + 2);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report.value().removed_blobs, 1u);
  EXPECT_FALSE(dir.exists("history/files/0123.index.AbCdEf"));
  EXPECT_EQ(contents(store, doc), std::vector<std::string>{"two"});
}

// ---- the keeper behind the workspace's writes ----

struct Workspace {
  // Declared first and so destroyed last: the directory is still there while the history shuts
  // down.
  TempDir dir;
  workspace::RuvoState state;
  // Both times are an hour, far longer than a test runs, so timed work does not interfere. The
  // history lies under data, outside the docs folder set as the root.
  LocalHistory history{dir / "data/history", LocalHistory::Timing{1h, 1h}};
  RecordingEvents events;

  Workspace() { (void)state.root_dir.set(dir.dir("docs")); }
  workspace::KeepVersion keep(std::string_view reason) { return {history, reason, events}; }
  std::vector<std::string> versions(const std::string& rel) {
    // Versions are queued and written later, so the queue has to empty before the store is read;
    // otherwise recent ones could be missing.
    EXPECT_TRUE(history.flush(10s));
    return contents(history.store(), dir / rel);
  }
};

TEST(Keeper, EveryWriteKeepsWhatItReplaced) {
  Workspace w;
  const std::string doc = w.dir.file("docs/a.md", "as loaded");
  const auto save = w.keep("save");
  const auto autosave = w.keep("autosave");
  // What goes into the history is the content being replaced, here "as loaded", under the reason
  // of the write that replaced it. The new text is only in the document.
  ASSERT_TRUE(workspace::write_file(w.state, doc, "first save", &save).ok());
  ASSERT_TRUE(workspace::write_file(w.state, doc, "first save", &save).ok());  // identical: nothing
  ASSERT_TRUE(workspace::write_file(w.state, doc, "autosaved", &autosave).ok());
  const auto save_as = w.keep("saveAs");
  ASSERT_TRUE(workspace::save_file_as(w.state, doc, "saved as", &save_as).ok());
  // Save as to a new name replaces nothing.
  ASSERT_TRUE(workspace::save_file_as(w.state, w.dir / "docs/new.md", "fresh", &save_as).ok());

  EXPECT_EQ(w.versions("docs/a.md"), (std::vector<std::string>{"autosaved", "first save", "as loaded"}));
  EXPECT_TRUE(w.versions("docs/new.md").empty());
  std::vector<std::string> reasons;
  const VersionListing listing = w.history.store().list(w.dir / "docs/a.md").value();
  for (const VersionInfo& v : listing.versions) reasons.push_back(v.reason);
  // Newest first, and paired with the contents above: the save-as replaced "autosaved", the
  // autosave replaced "first save", and the first save replaced "as loaded".
  EXPECT_EQ(reasons, (std::vector<std::string>{"saveAs", "autosave", "save"}));
  EXPECT_EQ(w.dir.read("docs/a.md"), "saved as");
}

TEST(Keeper, HistoryOffKeepsNothingAndAMoveCarriesWhatThereIs) {
  Workspace w;
  const std::string doc = w.dir.file("docs/a.md", "v0");
  const auto save = w.keep("save");
  ASSERT_TRUE(workspace::write_file(w.state, doc, "v1", &save).ok());
  // Switching off stops new versions only: v0, handed over by the write before, is still kept,
  // while v1 is lost when v2 replaces it.
  w.history.configure({false, {}});
  EXPECT_FALSE(w.history.keeping());
  ASSERT_TRUE(workspace::write_file(w.state, doc, "v2", &save).ok());
  // The history is passed along even though it is off; otherwise v0 would stay behind under the
  // old name.
  ASSERT_TRUE(workspace::move_entry(w.state, doc, w.dir / "docs/b.md", &w.history).ok());
  EXPECT_TRUE(w.versions("docs/a.md").empty());
  EXPECT_EQ(w.versions("docs/b.md"), std::vector<std::string>{"v0"});
}

TEST(Keeper, FinishingKeepsWhatWasQueuedBeforeTheProcessEnds) {
  Workspace w;
  const std::string doc = w.dir.file("docs/a.md", "before the quit");
  const auto save = w.keep("save");
  ASSERT_TRUE(workspace::write_file(w.state, doc, "saved on the way out", &save).ok());
  w.history.finish();
  // Reads the store directly, because versions() would flush first and hide work that finish() had
  // left undone.
  EXPECT_EQ(contents(w.history.store(), doc), std::vector<std::string>{"before the quit"});
}

TEST(Keeper, AFullDiskLetsTheSaveGoOnAndIsReportedOnce) {
  Workspace w;
  // The history's writes fail the way a full disk fails them: the file-size limit stops each
  // write of a version (incompressible bytes) while the small saves themselves fit.
  const std::string replaced = noise(7, 200000);
  const std::string doc = w.dir.file("docs/a.md", replaced);
  const auto save = w.keep("save");
  ASSERT_TRUE(w.history.flush(10s));

  // By default this signal ends the process when a write passes the file-size limit. Ignored, it
  // lets the write fail with an error the history can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit tight = saved;
  tight.rlim_cur = 65536;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  // Runs the work and waits for the queue while the limit is still in force. Lifting it before the
  // flush would let the queued versions be written after all.
  const auto limited = [&](auto&& work) {
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    work();
    const bool flushed = w.history.flush(10s);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    return flushed;
  };
  bool saves_ok = false;
  const bool flushed = limited([&] {
    saves_ok = workspace::write_file(w.state, doc, "small one", &save).ok();
    // The second large version in a row to fail; it must not add a second event, since nothing was
    // kept in between.
    w.history.replaced(doc, noise(8, 200000), std::nullopt, "external", w.events);  // another version lost
    // Replaces "small one", which fits under the limit, so this version is kept even now.
    saves_ok = saves_ok && workspace::write_file(w.state, doc, "small two", &save).ok();
  });

  ASSERT_TRUE(flushed);
  EXPECT_TRUE(saves_ok);
  EXPECT_EQ(w.dir.read("docs/a.md"), "small two");
  const auto events = w.events.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, kHistoryFailedEvent);
  EXPECT_EQ(events[0].second["path"], doc);
  EXPECT_TRUE(events[0].second["error"].get<std::string>().starts_with("historyWriteFailed: ")) << events[0].second;

  // Only the large versions were lost; once a version is kept again, the next failure is reported anew.
  ASSERT_TRUE(workspace::write_file(w.state, doc, "small three", &save).ok());
  // "small two" is kept by the write just above, with the limit lifted. That success ends the run
  // of failures, so the lost version below brings the number of events to two.
  EXPECT_EQ(w.versions("docs/a.md"), (std::vector<std::string>{"small two", "small one"}));
  ASSERT_TRUE(limited([&] { w.history.replaced(doc, noise(9, 200000), std::nullopt, "external", w.events); }));
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(w.events.events().size(), 2u);
}

// ---- the commands ----

TEST(Commands, ThoseThatWaitForTheKeepersQueueRunOffTheMainThread) {
  // They wait up to seconds for the versions queued before them, then for the store's lock, which
  // a prune (here or in another process) may hold: on the main thread the window would freeze.
  TempDir dir;
  Registry registry;
  ASSERT_TRUE(register_history_commands(registry, std::make_shared<LocalHistory>(dir / "history")).ok());
  for (const char* name : {"history:list", "history:read", "history:remove"}) {
    // Checked apart from the affinity, so a missing command is reported as missing and not as one
    // on the wrong thread.
    EXPECT_TRUE(registry.contains(name)) << name;
    EXPECT_EQ(registry.affinity(name), Affinity::AnyThread) << name;
  }
}

}  // namespace
}  // namespace ruvo::history
