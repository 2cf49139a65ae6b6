/*
 * Runs save_document and save_document_at on real folders and checks what a save leaves behind:
 * content, mode, owner, inode and number of folder entries. The inode separates the two ways of
 * saving, since a changed number means a new file took over the name and an equal one means the
 * old file was written in place. Failures come from the kernel itself, through resource limits,
 * small or read-only mounts and a child process with fewer rights, so the expected texts carry
 * Linux error numbers. Process-wide settings such as the umask and the limits are restored before
 * the save's result is asserted, because a failed ASSERT leaves the test at once.
 */
#include "workspace/safe_write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace ruvo::workspace {
namespace {

using testing::slurp;
using testing::TempDir;

// EXPECT is used because ASSERT needs a function returning void; a failed stat is therefore
// recorded and the test carries on with a zeroed struct.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The iterator skips "." and ".." but counts other dot files, so a hidden temporary sibling shows
// up in the number.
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
  // The mask 07777 drops the file type and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(stat_of(p).st_mode & 07777, 0640u);
  EXPECT_NE(stat_of(p).st_ino, before);  // a new file took the old one's place
  EXPECT_EQ(entries_in(t.path()), 1u);    // no temporary sibling left behind

  ASSERT_TRUE(save_document(p, "").ok());
  EXPECT_EQ(stat_of(p).st_size, 0);
}

TEST(SafeWrite, NewFilesGetTheDefaultCreationMode) {
  TempDir t;
  // With this mask the usual 0666 becomes 0666 & ~027 = 0640, the mode expected below.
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
  // By default SIGXFSZ kills the process, so it has to be ignored before the limit drops for write
  // to return EFBIG.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, which lets an unprivileged process raise it again. The first
  // 1024 of the 8192 new bytes fit, so the failure comes after some data could be written.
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
  // The explicit length of 5 keeps the NUL in the name; built from the bare literal, the string
  // would end after "a".
  auto r = save_document(t / std::string("a\0.md", 5), "x");
  EXPECT_EQ(r.error(), "writeFailed: Invalid argument (os error 22)");
  // An empty folder shows that no file under the shortened name "a" was created either.
  EXPECT_EQ(entries_in(t.path()), 0u);
}

// A small tmpfs mounted over a fresh folder for the length of a test (the process is root in the
// test environment; elsewhere the tests that need it skip).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& at) : path_(at) {
    std::filesystem::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree even while something still uses it.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Writes filler until the file system is full.
  void fill() const {
    // If the open fails, fd is -1, both loops end at their first write, and nothing is filled.
    const int fd = ::open((path_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // A failed 4096-byte write can still leave a smaller gap, which single bytes then use up.
    std::string tail(1, 'f');
    while (::write(fd, tail.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(SafeWrite, AFullDiskAnswersTheErrorAndLeavesTheOriginal) {
  TempDir t;
  // Declared after t, so it is destroyed first and the tmpfs is unmounted before the temporary
  // folder goes away.
  SmallDisk disk(t / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string original(1000, 'o');
  const auto p = t.file("disk/a.md", original);
  disk.fill();
  // The new text is 65536 bytes, as large as the whole 64k file system, which already holds the
  // original and the filler.
  auto r = save_document(p, std::string(64 * 1024, 'n'));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "writeFailed: No space left on device (os error 28)");
  EXPECT_EQ(slurp(p), original);
  EXPECT_EQ(entries_in(t / "disk"), 2u);  // a.md and the filler: no temporary sibling left
}

TEST(SafeWrite, TooManyOpenFilesAnswersTheErrorAndLeavesTheOriginal) {
  TempDir t;
  const auto p = t.file("a.md", "original");
  // The folder is opened before the limit drops, as no descriptor would be left for it afterwards.
  const int dir = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  // The next descriptor number is the limit: the sibling cannot be opened.
  const int probe = ::dup(0);
  ::close(probe);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit tight = saved;
  // The limit is one above the highest number allowed: if probe is 5, descriptors up to 4 stay
  // usable and the next open, which would get 5, fails with EMFILE. It is raised again before
  // slurp, which needs a descriptor of its own.
  tight.rlim_cur = static_cast<rlim_t>(probe);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  auto r = save_document_at(dir, "a.md", "new text");
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ::close(dir);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "writeFailed: Too many open files (os error 24)");
  EXPECT_EQ(slurp(p), "original");
}

TEST(SafeWrite, ANameNearTheLimitStillSavesByRename) {
  TempDir t;
  const std::string name = std::string(252, 'n') + ".md";  // 255 bytes, the longest name there is
  const auto p = t.file(name, "old");
  const ino_t before = stat_of(p).st_ino;
  auto r = save_document(p, "new");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(slurp(p), "new");
  // A temporary name made by lengthening this one would pass 255 bytes; the new inode proves that
  // the save did not fall back to writing in place.
  EXPECT_NE(stat_of(p).st_ino, before);
  EXPECT_EQ(entries_in(t.path()), 1u);
}

TEST(SafeWrite, SetuidAndSetgidBitsAreDropped) {
  TempDir t;
  const auto p = t.file("a.md", "old");
  ASSERT_EQ(::chmod(p.c_str(), 06755), 0);
  ASSERT_TRUE(save_document(p, "new").ok());
  EXPECT_EQ(stat_of(p).st_mode & 07777, 0755u);
}

// A POSIX ACL in the kernel's xattr form: owner rw, user 65534 r, group r, mask r, others none.
std::string sample_acl() {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  // The blob is this 4-byte version followed by five entries of 2 + 2 + 4 = 8 bytes without
  // padding, 44 bytes in all. Entries stand in ascending tag order, and 0xFFFFFFFF fills the id
  // where the tag names no particular user or group.
  const std::uint32_t version = 2;
  const Entry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 65534}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF},
                           {0x20, 0, 0xFFFFFFFF}};
  std::string blob(reinterpret_cast<const char*>(&version), sizeof version);
  blob.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return blob;
}

std::string xattr_of(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  // A value above 4096 bytes also ends here, since getxattr then fails with ERANGE.
  if (n < 0) return "(none)";
  value.resize(static_cast<std::size_t>(n));
  return value;
}

TEST(SafeWrite, ExtendedAttributesAndTheAclAreKept) {
  TempDir t;
  const auto p = t.file("a.md", "old");
  const std::string acl = sample_acl();
  const std::vector<std::pair<const char*, std::string>> attributes = {
      {"user.ruvo.tag", "kept"},
      {"system.posix_acl_access", acl},
  };
  for (const auto& [name, value] : attributes)
    if (::setxattr(p.c_str(), name, value.data(), value.size(), 0) != 0)
      GTEST_SKIP() << "the file system takes no " << name;
  // Read only after the ACL is set, because setting it rewrites the mode: owner rw, mask r in the
  // group bits and nothing for others give 0640.
  const mode_t mode = stat_of(p).st_mode & 07777;

  ASSERT_TRUE(save_document(p, "new").ok());
  EXPECT_EQ(slurp(p), "new");
  for (const auto& [name, value] : attributes) EXPECT_EQ(xattr_of(p, name), value) << name;
  EXPECT_EQ(stat_of(p).st_mode & 07777, mode);
}

TEST(SafeWrite, LeftoversOfACrashedSaveAreRemovedWhenTheFolderIsSavedInto) {
  TempDir t;
  const auto p = t.file("a.md", "old");
  const auto stale = t.file(".ruvo-save-0123456789ab", "crashed");
  const auto fresh = t.file(".ruvo-save-ba9876543210", "another save in progress");
  const auto foreign = t.file(".ruvo-save-notours.md", "a user's file");
  const auto stale_dir = t.dir(".ruvo-save-00000000000f");
  const struct timespec hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  // The fresh file is left out and keeps its current time, so its age alone tells it from the
  // stale one.
  for (const auto& old : {stale, foreign, stale_dir}) ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), hour_ago, 0), 0);

  ASSERT_TRUE(save_document(p, "new").ok());
  struct Case {
    std::string path;
    bool kept;
  };
  // Removal takes a matching name, enough age and a regular file together: foreign fails on the
  // name, fresh on the age and stale_dir on the type.
  const Case cases[] = {{stale, false}, {fresh, true}, {foreign, true}, {stale_dir, true}, {p, true}};
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.path), c.kept) << c.path;
}

// Runs `fn` in a child as the user nobody (root passes every permission check) and answers the
// error text it got, or "ok".
std::string as_nobody(const std::function<Result<void>()>& fn) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // The group goes first, since after giving up root's user id the process may no longer change
    // it. Exit status 2 trips the parent's status check.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    auto r = fn();
    const std::string text = r.ok() ? "ok" : r.error();
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  // The parent has closed its own write end, so read returns 0 once the child exits. The child
  // leaves through _exit, which runs no destructors, so its copy of the TempDir does not delete
  // the folder under test.
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

TEST(SafeWrite, PermissionsDecideAsForAPlainWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* what;
    uid_t file_owner;
    mode_t file_mode;
    mode_t folder_mode;
    const char* answer;
    const char* content_after;
    bool same_inode;  // written in place rather than replaced
  };
  // Folder rights alone would allow a rename in the first two rows, yet the file's own mode must
  // still refuse the save. In the third a replacement would belong to nobody, and in the fourth no
  // sibling can be created, so both are written in place.
  const Case cases[] = {
      {"our own read-only file", kNobody, 0444, 0777, "writeFailed: Permission denied (os error 13)", "old", true},
      {"another user's file we may read", 0, 0644, 0777, "writeFailed: Permission denied (os error 13)", "old", true},
      {"another user's file we may write: kept theirs", 0, 0666, 0777, "ok", "new", true},
      {"our file in a folder we may not write", kNobody, 0644, 0555, "ok", "new", true},
      {"our file in a folder we may write", kNobody, 0644, 0777, "ok", "new", false},
  };
  for (const Case& c : cases) {
    TempDir t;
    // The child must be able to pass through the temporary folder to reach f.
    ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
    const auto folder = t.dir("f");
    const auto p = t.file("f/a.md", "old");
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(p.c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::chmod(p.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    const ino_t before = stat_of(p).st_ino;

    EXPECT_EQ(as_nobody([&] { return save_document(p, "new"); }), c.answer) << c.what;
    EXPECT_EQ(slurp(p), c.content_after) << c.what;
    EXPECT_EQ(stat_of(p).st_uid, c.file_owner) << c.what;
    EXPECT_EQ(stat_of(p).st_ino == before, c.same_inode) << c.what;
    EXPECT_EQ(entries_in(folder), 1u) << c.what;
  }
}

TEST(SafeWrite, AReadOnlyMountAnswersTheErrorOfAPlainWrite) {
  TempDir t;
  SmallDisk disk(t / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const auto p = t.file("disk/a.md", "old");
  // The file has to exist before this remount, which keeps the tmpfs contents but refuses later
  // writes.
  ASSERT_EQ(::mount("tmpfs", (t / "disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(save_document(p, "new").error(), "writeFailed: Read-only file system (os error 30)");
  EXPECT_EQ(slurp(p), "old");
}

}  // namespace
}  // namespace ruvo::workspace
