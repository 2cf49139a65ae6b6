/*
 * Packs small archives, installs them over a tree in a temporary folder and checks the outcome by
 * listing folder names and reading files back. A successful install over an existing tree leaves
 * the old one in `.app.previous` and a start record in `.app.starts`; begin_start then counts a
 * trial, confirm_started makes the update final, and a new start after an unconfirmed trial whose
 * process has ended brings the old tree back. This state lives on disk beside the tree, so the
 * tests list the parent folder to see what was kept or cleaned up. The last tests cover finding
 * the launcher and spotting a download that was cut short.
 */
#include "updater/archive_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "fixtures.h"
#include "updater/first_start.h"

namespace ruvo::updater {
namespace {
using namespace testing;
namespace fs = std::filesystem;

// Lists direct children, dot names included, so hidden records and staging leftovers show up in a
// comparison. A set makes the result independent of the order in which the directory is read.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// GoogleTest builds a new fixture for each test, so a test starts with its own temporary folder
// and a freshly written old tree. Cases looped over inside one test share that tree and have to
// leave it as they found it.
struct Installer : ::testing::Test {
  Installer() {
    fs::create_directories(root / "app");
    fs::create_directories(store);
    write_text(root / "app" / "ruvo", "old program");
    fs::permissions(root / "app" / "ruvo", fs::perms::owner_all);
    write_text(root / "app" / "old-only.txt", "old");
    // An unusual mode, so that the swap test can tell a mode carried over from the old tree from
    // one that a new folder gets by default.
    fs::permissions(root / "app", fs::perms(0750));
  }
  fs::path archive(const std::vector<ArchiveEntry>& entries) {
    // The counter gives each archive its own name. The table of bad archives needs this: it builds
    // them all before the first one is installed.
    const fs::path file = store / ("a" + std::to_string(++count) + ".tar.gz");
    write_tar_gz(file, entries);
    return file;
  }
  Result<void> install(const fs::path& file, const InstallLayout& where) {
    // Claiming that the signature names version 2.0.0 lets archives without a VERSION file
    // through, so tests about other things need not pack one.
    return install_archive(file, where, {parse_version("2.0.0").value(), /*named_by_signature=*/true});
  }
  Result<void> install(const fs::path& file) { return install(file, layout); }
  void expect_old_tree_untouched() {
    // Just `app` may remain here: a staging folder, a previous tree or a start record left by a
    // refused install would appear as an extra name.
    EXPECT_EQ(names_in(root), std::set<std::string>{"app"}) << "leftovers next to the tree";
    EXPECT_EQ(names_in(root / "app"), (std::set<std::string>{"ruvo", "old-only.txt"}));
    EXPECT_EQ(read_text(root / "app" / "ruvo"), "old program");
  }

  TempDir tmp;
  // Members are initialized in the order they are declared and before the constructor body: tmp
  // first, then the paths built from it, then layout. Moving tmp below them would make them read
  // an object that does not exist yet.
  const fs::path root = tmp.path() / "opt";
  const fs::path store = tmp.path() / "downloads";
  const InstallLayout layout{root / "app", "ruvo", "app"};
  int count = 0;
};

// The executable mode matters: an archive whose `ruvo` has mode 0644 is refused as not containing
// the program.
const ArchiveEntry kProgram = file("ruvo", "new program", 0755);

TEST_F(Installer, SwapsTheNewTreeIntoPlaceAndKeepsThePreviousOne) {
  // The archive has no entry for `lib/`, so unpacking has to create that folder for the link. From
  // there `../share` stays inside the tree, which is why this link is accepted.
  auto done = install(archive({dir("./"),
                               kProgram,
                               dir("share/"),
                               file("share/readme.md", "# new"),
                               hardlink("share/copy.md", "share/readme.md"),
                               symlink("lib/current", "../share")}));
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(names_in(root), (std::set<std::string>{"app", ".app.previous", ".app.starts"}));
  EXPECT_EQ(read_text(root / ".app.previous" / "ruvo"), "old program") << "kept until the first start";
  EXPECT_TRUE(start_pending(root / "app"));
  EXPECT_EQ(names_in(root / "app"), (std::set<std::string>{"ruvo", "share", "lib"}));
  EXPECT_EQ(read_text(root / "app" / "ruvo"), "new program");
  EXPECT_EQ(read_text(root / "app" / "share" / "copy.md"), "# new");
  // Reads through the symbolic link, so it passes only if the link was unpacked and still resolves
  // after the tree was moved into place.
  EXPECT_EQ(read_text(root / "app" / "lib" / "current" / "readme.md"), "# new");
  EXPECT_EQ(fs::status(root / "app").permissions(), fs::perms(0750)) << "the tree keeps its mode";
}

TEST_F(Installer, InstallsWhereNoTreeExistedYet) {
  const InstallLayout fresh{root / "fresh", "ruvo", "fresh"};
  ASSERT_TRUE(install(archive({kProgram}), fresh).ok());
  EXPECT_EQ(read_text(root / "fresh" / "ruvo"), "new program");
  EXPECT_FALSE(start_pending(root / "fresh")) << "nothing to return to";
}

TEST_F(Installer, RefusesBadArchivesAndKeepsTheInstalledTree) {
  const fs::path truncated = archive({kProgram, file("big", std::string(300000, 'x') + "tail")});
  // Half of the file still begins as a proper gzip stream, so the damage lies in the missing end,
  // unlike the plain text file below, which is no archive at all.
  fs::resize_file(truncated, fs::file_size(truncated) / 2);
  const fs::path not_archive = store / "plain.txt";
  write_text(not_archive, "this is not an archive\n");

  // `error` is matched as a part of the message. In the link through link case, `p/q/up` points to
  // `../..`, which from `p/q` is the top of the tree; `x` then goes one step above that, although
  // `p/q/up/..` looks like plain `p/q`.
  struct Case {
    const char* what;
    fs::path file;
    const char* error;
  } cases[] = {
      {"parent step", archive({kProgram, file("../evil", "x")}), "leaves its folder: `../evil`"},
      {"parent step inside", archive({kProgram, file("sub/../../evil", "x")}), "leaves its folder"},
      {"absolute path", archive({kProgram, file("/tmp/ruvo-evil", "x")}), "leaves its folder"},
      {"absolute link", archive({kProgram, symlink("etc", "/etc")}), "leaves its folder: `etc`"},
      {"relative link out", archive({kProgram, symlink("sub/l", "../../x")}), "leaves its folder"},
      // Reads as inside when taken letter by letter; outside once p/q/up is followed.
      {"link through link", archive({kProgram, symlink("p/q/up", "../.."),
                                     symlink("x", "p/q/up/..")}),
       "leaves its folder: `x`"},
      {"link loop", archive({kProgram, symlink("a", "b"), symlink("b", "a")}),
       "leaves its folder"},
      {"hard link out", archive({kProgram, hardlink("h", "../outside")}), "leaves its folder"},
      {"write through link", archive({kProgram, symlink("esc", ".."), file("esc/evil", "x")}),
       "leaves its folder: `esc`"},
      {"relative link out at the top", archive({kProgram, symlink("l", "../outside")}),
       "leaves its folder: `l`"},
      {"write through an inside link", archive({kProgram, dir("d/"), symlink("in", "d"), file("in/x", "x")}),
       "could not unpack the update"},
      {"special file", archive({kProgram, fifo("pipe")}), "special file: `pipe`"},
      {"no program", archive({file("share/readme.md", "x")}), "does not contain the program `ruvo`"},
      {"program not executable", archive({file("ruvo", "x", 0644)}), "does not contain the program"},
      {"truncated", truncated, "the update archive is damaged"},
      {"not an archive", not_archive, "the update archive is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto done = install(c.file);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().find(c.error), std::string::npos) << done.error();
    EXPECT_EQ(done.error().find(".update-"), std::string::npos) << "names the staging folder: " << done.error();
    // Runs after each case, so it also ensures that the next case starts from the intact old tree.
    expect_old_tree_untouched();
  }
  // The check in the loop lists just the install root and the tree, so these two look where it
  // cannot: the folder above the root, and the absolute path one case names.
  EXPECT_FALSE(fs::exists(tmp.path() / "evil"));
  EXPECT_FALSE(fs::exists("/tmp/ruvo-evil"));
}

TEST_F(Installer, TakesOnlyTheOfferedVersion) {
  struct Case {
    const char* what;
    std::vector<ArchiveEntry> extra;
    // When true, a missing VERSION file is accepted; a VERSION file that disagrees is refused
    // either way.
    bool named_by_signature;
    const char* error;  // empty: installed
  } cases[] = {
      {"record names it", {file("VERSION", "2.0.0\n")}, false, ""},
      {"record with a leading v", {file("VERSION", "v2.0.0")}, false, ""},
      {"signature names it, no record", {}, true, ""},
      {"record names an older version", {file("VERSION", "1.9.0\n")}, false,
       "the update archive holds version `1.9.0`, not the offered 2.0.0"},
      {"record contradicts the signature", {file("VERSION", "1.9.0\n")}, true, "holds version `1.9.0`"},
      {"record is not a version", {file("VERSION", "latest")}, false, "holds version `latest`"},
      {"neither says", {}, false, "does not say which version it holds (expected 2.0.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveEntry> entries{kProgram};
    entries.insert(entries.end(), c.extra.begin(), c.extra.end());
    // Calls install_archive directly because the fixture's install() fixes named_by_signature to
    // true.
    auto done = install_archive(archive(entries), layout, {parse_version("2.0.0").value(), c.named_by_signature});
    if (*c.error == '\0') {
      ASSERT_TRUE(done.ok()) << done.error();
      EXPECT_EQ(read_text(root / "app" / "ruvo"), "new program");
      // Confirming removes the previous tree and the start record. Without it the refused cases
      // that follow would find extra names beside `app` and fail in expect_old_tree_untouched.
      ASSERT_TRUE(confirm_started(root / "app").ok());
      // Rebuilds the folder instead of overwriting the program, so that the VERSION file from this
      // case does not stay behind.
      fs::remove_all(root / "app");
      fs::create_directories(root / "app");
      write_text(root / "app" / "ruvo", "old program");
      write_text(root / "app" / "old-only.txt", "old");
    } else {
      ASSERT_FALSE(done.ok());
      EXPECT_NE(done.error().find(c.error), std::string::npos) << done.error();
      expect_old_tree_untouched();
    }
  }
}

TEST_F(Installer, TheInstallMarkerBelongsToTheInstallation) {
  write_text(root / "app" / "installation.json", R"({"identifier": "app", "updates": "self"})");
  // Both trees carry an installation.json with different `updates` values, so the content read
  // afterwards shows that the installed marker won over the one in the archive.
  ASSERT_TRUE(install(archive({kProgram, file("installation.json", R"({"updates": "package-manager"})")})).ok());
  EXPECT_EQ(read_text(root / "app" / "installation.json"), R"({"identifier": "app", "updates": "self"})");
}

TEST_F(Installer, AStartRecordThatCannotBeWrittenLeavesNothingBeside) {
  const fs::path app = root / "app";
  // Puts a folder with something in it where the record file belongs, so a file can neither be
  // opened for writing nor renamed onto that path.
  fs::create_directories(start_record(app) / "in the way");
  const auto written = write_start_record(app);
  EXPECT_FALSE(written.ok());
  EXPECT_FALSE(fs::exists(start_record(app).string() + ".new"));
}

// The first start of an update: confirmed, failed, or never reached before the next update.
// Each start is a process; `gone` is one that has ended (its start time is not the kernel's).
TEST_F(Installer, ReturnsToThePreviousTreeWhenTheUpdateNeverStarted) {
  const fs::path app = root / "app";
  // Uses the pid of this live process with a start time that is not its own. The pid alone would
  // look alive, so the start time has to decide, as it must when the system gives an old pid to a
  // new process.
  const StartId gone{::getpid(), 1};
  const StartId later{::getpid(), 2};
  EXPECT_EQ(begin_start(app, gone).value(), StartKind::Normal) << "no update waiting";

  // Started once and confirmed: the update is final.
  ASSERT_TRUE(install(archive({kProgram})).ok());
  EXPECT_EQ(begin_start(app, gone).value(), StartKind::Trial);
  ASSERT_TRUE(confirm_started(app).ok());
  // Confirming removed both `.app.previous` and `.app.starts`; from here on there is no older tree
  // to return to.
  EXPECT_EQ(names_in(root), std::set<std::string>{"app"});
  EXPECT_EQ(begin_start(app, later).value(), StartKind::Normal);
  EXPECT_EQ(read_text(app / "ruvo"), "new program");

  // Began but never confirmed (it crashed): the next start returns to the tree before it, and
  // remembers the version that failed with the notice for the window.
  write_text(app / "VERSION", "1.0.0\n");
  ASSERT_TRUE(install(archive({file("ruvo", "broken program", 0755), file("VERSION", "2.0.0\n")})).ok());
  EXPECT_EQ(begin_start(app, gone).value(), StartKind::Trial);
  // The record names `gone`, which has ended without confirming, so this start swaps the trees
  // back instead of counting another trial.
  EXPECT_EQ(begin_start(app, later).value(), StartKind::RolledBack);
  // "new program" is the update confirmed above, which was the installed tree when the broken one
  // arrived.
  EXPECT_EQ(read_text(app / "ruvo"), "new program");
  EXPECT_EQ(names_in(root), (std::set<std::string>{"app", ".app.failed"})) << "the failed update is gone";
  EXPECT_EQ(begin_start(app, later).value(), StartKind::Normal);
  EXPECT_EQ(failed_versions(app), std::vector<std::string>{"2.0.0"});
  const auto notice = take_return_notice(app);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->failed, "2.0.0");
  // The restored version comes from the VERSION file written into the tree before the install; the
  // confirmed archive had none.
  EXPECT_EQ(notice->restored, "1.0.0");
  EXPECT_FALSE(take_return_notice(app).has_value()) << "told once";
  // Taking the notice uses up the notice alone; the list of failed versions outlives it.
  EXPECT_EQ(failed_versions(app), std::vector<std::string>{"2.0.0"}) << "never offered again";

  // Two updates before any start: the way back is the tree that last ran, not the one in between.
  ASSERT_TRUE(install(archive({file("ruvo", "third program", 0755)})).ok());
  // No start was begun since the third program was installed, so this install drops that tree and
  // keeps `.app.previous` as it is. Both installs offer 2.0.0, which is already listed as failed,
  // and still succeed: holding back a failed version is not the job of install_archive.
  ASSERT_TRUE(install(archive({file("ruvo", "fourth program", 0755)})).ok());
  EXPECT_EQ(read_text(root / ".app.previous" / "ruvo"), "new program");
  EXPECT_EQ(begin_start(app, gone).value(), StartKind::Trial);
  EXPECT_EQ(begin_start(app, later).value(), StartKind::RolledBack);
  EXPECT_EQ(read_text(app / "ruvo"), "new program");

  // A record without a tree to return to is dropped; the installed tree stays. So is the record
  // an older program wrote, without the process that began.
  write_text(root / ".app.starts", "1");
  EXPECT_EQ(begin_start(app, later).value(), StartKind::Normal);
  // The rollback had already used up `.app.previous`, so the stray record goes and the list of
  // failed versions stays.
  EXPECT_EQ(names_in(root), (std::set<std::string>{"app", ".app.failed"}));
}

// A second launch while the first start of the update is still opening its window counts nothing
// and returns nowhere; a counted start that served no window gives the update its trial back.
TEST_F(Installer, AStartUnderWayIsNotAFailure) {
  const fs::path app = root / "app";
  // The real identity of the test process, which keeps running for the whole test, so a start
  // counted under it remains under way.
  const StartId running = this_start();
  // Same pid, but a start time one higher, so it can never pass for the running process.
  const StartId second{::getpid(), running.start_time + 1};
  ASSERT_TRUE(still_running(running));
  EXPECT_FALSE(still_running(second));

  ASSERT_TRUE(install(archive({kProgram})).ok());
  EXPECT_EQ(begin_start(app, running).value(), StartKind::Trial);
  // The same situation as a rollback except that the counted process is still alive, so the result
  // is InProgress and the trees stay where they are.
  EXPECT_EQ(begin_start(app, second).value(), StartKind::InProgress);
  EXPECT_EQ(read_text(app / "ruvo"), "new program");

  // Undoing with an identity that was not counted reports success but leaves the record alone.
  ASSERT_TRUE(undo_start(app, second).ok());
  EXPECT_NE(read_text(root / ".app.starts"), "0") << "only the start that was counted takes it back";
  ASSERT_TRUE(undo_start(app, running).ok());
  // "0" means that the update waits with no start counted, so the next begin_start is a Trial
  // again and not a rollback.
  EXPECT_EQ(read_text(root / ".app.starts"), "0");
  EXPECT_EQ(begin_start(app, second).value(), StartKind::Trial);
  ASSERT_TRUE(confirm_started(app).ok());
  EXPECT_EQ(names_in(root), std::set<std::string>{"app"});
}

// Only a launcher that is a file of its own counts; older installations have a link there.
TEST(Launcher, IsTheFileBesideTheTreeNotALink) {
  TempDir tmp;
  // The launcher is looked for two levels up from the tree, in `bin` next to `lib`, under the name
  // `ruvo`.
  const fs::path app = tmp.path() / "lib" / "dev.ruvo.Ruvo";
  fs::create_directories(app);
  fs::create_directories(tmp.path() / "bin");
  write_text(app / "ruvo", "program");
  fs::permissions(app / "ruvo", fs::perms::owner_all);
  EXPECT_FALSE(installed_launcher(app).has_value());
  // The link resolves to a real executable program, so a check that follows links would accept it;
  // the entry itself has to be examined.
  fs::create_symlink("../lib/dev.ruvo.Ruvo/ruvo", tmp.path() / "bin" / "ruvo");
  EXPECT_FALSE(installed_launcher(app).has_value());
  // The link must go first: opening its path for writing would follow it and overwrite the program
  // in the tree.
  fs::remove(tmp.path() / "bin" / "ruvo");
  write_text(tmp.path() / "bin" / "ruvo", "launcher");
  fs::permissions(tmp.path() / "bin" / "ruvo", fs::perms::owner_all);
  EXPECT_EQ(installed_launcher(app), tmp.path() / "bin" / "ruvo");
}

TEST(CompressedStream, ACutDownloadIsIncomplete) {
  TempDir tmp;
  const fs::path whole = tmp.path() / "whole.tar.gz";
  std::string noise;
  // Steps through the alphabet 15 letters at a time (a, p, e, t and so on). The largest product,
  // 199999 * 7919, is about 1.58 billion and fits a 32-bit int; a count much above 271,000 would
  // overflow.
  for (int i = 0; i < 200000; ++i) noise += static_cast<char>('a' + (i * 7919) % 26);
  write_tar_gz(whole, {file("ruvo", noise, 0755)});
  // A gzip stream ends with an 8-byte trailer, a checksum and then the length. Cutting 4 bytes
  // leaves all the compressed data in place, so just the trailer shows the loss. Plain text counts
  // as complete because there is no compressed stream to be cut; rejecting it is left to the
  // install.
  const std::string bytes = read_text(whole);
  struct Case {
    const char* what;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"whole", bytes, true},
      {"half", bytes.substr(0, bytes.size() / 2), false},
      {"all but the trailer", bytes.substr(0, bytes.size() - 4), false},
      {"not compressed", "plain text", true},
  };
  for (const Case& c : cases) {
    const fs::path f = tmp.path() / "f";
    write_text(f, c.bytes);
    EXPECT_EQ(compressed_stream_complete(f), c.complete) << c.what;
  }
}

}  // namespace
}  // namespace ruvo::updater
