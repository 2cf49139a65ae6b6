#include "updater/archive_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "fixtures.h"

namespace ruvo::updater {
namespace {
using namespace testing;
namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct Installer : ::testing::Test {
  Installer() {
    fs::create_directories(root / "app");
    fs::create_directories(store);
    write_text(root / "app" / "ruvo", "old program");
    fs::permissions(root / "app" / "ruvo", fs::perms::owner_all);
    write_text(root / "app" / "old-only.txt", "old");
    fs::permissions(root / "app", fs::perms(0750));
  }
  fs::path archive(const std::vector<ArchiveEntry>& entries) {
    const fs::path file = store / ("a" + std::to_string(++count) + ".tar.gz");
    write_tar_gz(file, entries);
    return file;
  }
  void expect_old_tree_untouched() {
    EXPECT_EQ(names_in(root), std::set<std::string>{"app"}) << "leftovers next to the tree";
    EXPECT_EQ(names_in(root / "app"), (std::set<std::string>{"ruvo", "old-only.txt"}));
    EXPECT_EQ(read_text(root / "app" / "ruvo"), "old program");
  }

  TempDir tmp;
  const fs::path root = tmp.path() / "opt";
  const fs::path store = tmp.path() / "downloads";
  const InstallLayout layout{root / "app", "ruvo"};
  int count = 0;
};

const ArchiveEntry kProgram = file("ruvo", "new program", 0755);

TEST_F(Installer, SwapsTheNewTreeIntoPlace) {
  auto done = install_archive(archive({dir("./"),
                                       kProgram,
                                       dir("share/"),
                                       file("share/readme.md", "# new"),
                                       hardlink("share/copy.md", "share/readme.md"),
                                       symlink("lib/current", "../share")}),
                              layout);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(names_in(root), std::set<std::string>{"app"});
  EXPECT_EQ(names_in(root / "app"), (std::set<std::string>{"ruvo", "share", "lib"}));
  EXPECT_EQ(read_text(root / "app" / "ruvo"), "new program");
  EXPECT_EQ(read_text(root / "app" / "share" / "copy.md"), "# new");
  EXPECT_EQ(read_text(root / "app" / "lib" / "current" / "readme.md"), "# new");
  EXPECT_EQ(fs::status(root / "app").permissions(), fs::perms(0750)) << "the tree keeps its mode";
}

TEST_F(Installer, InstallsWhereNoTreeExistedYet) {
  const InstallLayout fresh{root / "fresh", "ruvo"};
  ASSERT_TRUE(install_archive(archive({kProgram}), fresh).ok());
  EXPECT_EQ(read_text(root / "fresh" / "ruvo"), "new program");
}

TEST_F(Installer, RefusesBadArchivesAndKeepsTheInstalledTree) {
  const fs::path truncated = archive({kProgram, file("big", std::string(300000, 'x') + "tail")});
  fs::resize_file(truncated, fs::file_size(truncated) / 2);
  const fs::path not_archive = store / "plain.txt";
  write_text(not_archive, "this is not an archive\n");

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
       "could not unpack the update"},
      {"special file", archive({kProgram, fifo("pipe")}), "special file: `pipe`"},
      {"no program", archive({file("share/readme.md", "x")}), "does not contain the program `ruvo`"},
      {"program not executable", archive({file("ruvo", "x", 0644)}), "does not contain the program"},
      {"truncated", truncated, "the update archive is damaged"},
      {"not an archive", not_archive, "the update archive is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto done = install_archive(c.file, layout);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().find(c.error), std::string::npos) << done.error();
    expect_old_tree_untouched();
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "evil"));
  EXPECT_FALSE(fs::exists("/tmp/ruvo-evil"));
}

}  // namespace
}  // namespace ruvo::updater
