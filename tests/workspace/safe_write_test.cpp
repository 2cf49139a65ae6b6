#include "workspace/safe_write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace ruvo::workspace {
namespace {

using testing::slurp;
using testing::TempDir;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

std::size_t entries_in(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(SafeWrite, ReplacesTheFileAndKeepsItsPermissionBits) {
  TempDir t;
  const auto p = t.file("a.md", "old contents that are longer");
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  const ino_t before = stat_of(p).st_ino;

  ASSERT_TRUE(save_document(p, "new").ok());
  EXPECT_EQ(slurp(p), "new");
  EXPECT_EQ(stat_of(p).st_mode & 07777, 0640u);
  EXPECT_NE(stat_of(p).st_ino, before);  // a new file took the old one's place
  EXPECT_EQ(entries_in(t.path()), 1u);    // no temporary sibling left behind

  ASSERT_TRUE(save_document(p, "").ok());
  EXPECT_EQ(stat_of(p).st_size, 0);
}

TEST(SafeWrite, NewFilesGetTheDefaultCreationMode) {
  TempDir t;
  const mode_t old_mask = ::umask(027);
  auto r = save_document(t / "new.md", "x");
  ::umask(old_mask);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(stat_of(t / "new.md").st_mode & 07777, 0640u);
}

TEST(SafeWrite, HardLinkedFilesAreWrittenInPlace) {
  // A rename would leave the other name holding the old text.
  TempDir t;
  const auto p = t.file("a.md", "old");
  const auto other = t / "other.md";
  ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
  ASSERT_TRUE(save_document(p, "shared").ok());
  EXPECT_EQ(slurp(other), "shared");
  EXPECT_EQ(stat_of(p).st_ino, stat_of(other).st_ino);
}

TEST(SafeWrite, AFailedWriteLeavesTheOriginalIntact) {
  TempDir t;
  const std::string original(4096, 'o');
  const auto p = t.file("a.md", original);
  // Files may not grow beyond 1 KiB: the write fails part-way with EFBIG instead of a signal.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = save_document(p, std::string(8192, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "writeFailed: File too large (os error 27)");
  EXPECT_EQ(slurp(p), original);
  EXPECT_EQ(entries_in(t.path()), 1u);
}

TEST(SafeWrite, PathsWithNulAreRefused) {
  TempDir t;
  auto r = save_document(t / std::string("a\0.md", 5), "x");
  EXPECT_EQ(r.error(), "writeFailed: Invalid argument (os error 22)");
  EXPECT_EQ(entries_in(t.path()), 0u);
}

}  // namespace
}  // namespace ruvo::workspace
