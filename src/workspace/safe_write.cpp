#include "workspace/safe_write.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "workspace/errors.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"

namespace ruvo::workspace {
namespace {

constexpr std::size_t kTempHexDigits = 12;

// The failures to create the sibling that no later attempt can cure: we may not write to the folder
// or its file system is read-only. Anything else (a full disk, a quota, no descriptors left) is
// passing, and writing in place would then destroy the file instead of saving it.
bool sibling_never_possible(int err) { return err == EACCES || err == EPERM || err == EROFS; }

Result<void> write_in_place(int dir_fd, const std::string& name, std::string_view bytes) {
  UniqueFd fd;
  // O_NOFOLLOW: the target was examined as it is; a link put there since is not followed.
  if (int err = fsys::open_at(dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666, fd))
    return fail_os(code::kWriteFailed, err);
  if (int err = fsys::write_all(fd.get(), bytes)) return fail_os(code::kWriteFailed, err);
  if (::fdatasync(fd.get()) != 0 && errno != EINVAL) return fail_os(code::kWriteFailed, errno);
  if (int err = fd.close()) return fail_os(code::kWriteFailed, err);
  return {};
}

// A hidden sibling with a short name nobody else uses (so that a document name near the 255-byte
// limit still has room beside it), created exclusively with the default creation mode (the umask
// applies as for any new file).
int create_sibling(int dir_fd, std::string& temp_name, UniqueFd& fd) {
  static std::atomic<unsigned> counter{0};
  int err = EEXIST;
  for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mixed =
        (static_cast<unsigned long long>(getpid()) << 28) ^ (static_cast<unsigned long long>(counter.fetch_add(1)) << 16) ^ tick;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%012llx", mixed & 0xFFFFFFFFFFFFull);
    temp_name = std::string(kTempPrefix) + suffix;
    err = fsys::open_at(dir_fd, temp_name, O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
  }
  return err;
}

bool is_temp_name(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || name.size() != kTempPrefix.size() + kTempHexDigits) return false;
  for (char c : name.substr(kTempPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Removes the temporary siblings a crashed save left in the folder: our own names, regular files of
// ours, untouched for kStaleTempSeconds. Each folder is swept once per process, so a save costs one
// listing only the first time it writes into a folder.
// The folder's identity across the process's life: device and inode, and the birth time, since a
// removed folder's inode number is soon given to a new one.
using FolderKey = std::tuple<dev_t, ino_t, long long, unsigned>;

FolderKey folder_key(int dir_fd) {
  struct statx stx {};
  if (::statx(dir_fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &stx) != 0) return {};
  const bool born = (stx.stx_mask & STATX_BTIME) != 0;
  return {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino, born ? stx.stx_btime.tv_sec : 0,
          born ? stx.stx_btime.tv_nsec : 0u};
}

void sweep_leftovers(int dir_fd) {
  static std::mutex mutex;
  static std::set<FolderKey> swept;
  const FolderKey key = folder_key(dir_fd);
  {
    std::lock_guard lock(mutex);
    if (swept.contains(key)) return;
  }
  UniqueFd listing;
  if (fsys::open_at(dir_fd, ".", O_RDONLY | O_DIRECTORY, 0, listing) != 0) return;  // tried again next time
  fsys::UniqueDir dir(::fdopendir(listing.get()));
  if (!dir) return;
  (void)listing.release();
  {
    std::lock_guard lock(mutex);
    if (!swept.insert(key).second) return;
  }
  const time_t now = ::time(nullptr);
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_temp_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < kStaleTempSeconds) continue;
    stale.emplace_back(entry->d_name);
  }
  for (const std::string& name : stale) (void)::unlinkat(dir_fd, name.c_str(), 0);
}

// Extended attributes the new file carries over: the user's own, the POSIX ACL and security
// labels. A name the file system or our privileges refuse on the new file is left behind (a label
// only the administrator may set, say); a full disk fails the save.
bool carried_attribute(std::string_view name) {
  return name.starts_with("user.") || name.starts_with("security.") || name == "system.posix_acl_access";
}

int copy_attributes(int from, int to) {
  std::vector<char> names(1024);
  ssize_t len;
  while ((len = ::flistxattr(from, names.data(), names.size())) < 0 && errno == ERANGE) {
    const ssize_t needed = ::flistxattr(from, nullptr, 0);
    if (needed < 0) return 0;
    names.resize(static_cast<std::size_t>(needed) + 1);
  }
  if (len <= 0) return 0;  // none, or not supported here
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(len);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (!carried_attribute(name)) continue;
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0) continue;
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
      if (errno == ENOSPC || errno == EDQUOT || errno == EIO) return errno;
    }
  }
  return 0;
}

}  // namespace

Result<void> save_document_at(int dir_fd, const std::string& name, std::string_view bytes) {
  if (fsys::has_nul(name)) return fail_os(code::kWriteFailed, EINVAL);
  struct stat st {};
  // The entry itself: a link put here is replaced by the rename, never followed.
  const bool exists = ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode);
  if (exists && !S_ISDIR(st.st_mode)) {
    // A rename needs only the folder's permission; the file's own decides, as for a plain write.
    if (::faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
      return fail_os(code::kWriteFailed, errno);
    if (st.st_nlink > 1) return write_in_place(dir_fd, name, bytes);
  }

  sweep_leftovers(dir_fd);

  std::string temp_name;
  UniqueFd fd;
  if (int err = create_sibling(dir_fd, temp_name, fd)) {
    if (sibling_never_possible(err)) return write_in_place(dir_fd, name, bytes);
    return fail_os(code::kWriteFailed, err);
  }

  auto discard = [&] {
    fd.close();
    (void)::unlinkat(dir_fd, temp_name.c_str(), 0);
  };
  auto give_up = [&](int err) -> Result<void> {
    discard();
    return fail_os(code::kWriteFailed, err);
  };
  if (int err = fsys::write_all(fd.get(), bytes)) return give_up(err);
  if (exists && !S_ISDIR(st.st_mode)) {
    // The owner first: a change of owner clears setuid and setgid, and the bits come after.
    if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0 && st.st_uid != ::geteuid()) {
      // Someone else's file that we may write: a rename would make it ours. Write it in place,
      // which keeps its owner, as a plain write would.
      discard();
      return write_in_place(dir_fd, name, bytes);
    }
    UniqueFd original;
    if (fsys::open_at(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, original) == 0) {
      if (int err = copy_attributes(original.get(), fd.get())) return give_up(err);
    }
    // A write by anyone but root drops setuid and setgid; a save does the same.
    if (::fchmod(fd.get(), st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) != 0) return give_up(errno);
  }
  if (::fdatasync(fd.get()) != 0) return give_up(errno);
  if (int err = fd.close()) return give_up(err);
  if (::renameat(dir_fd, temp_name.c_str(), dir_fd, name.c_str()) != 0) return give_up(errno);
  // The rename lives in the folder: without this a power cut may bring back the old file.
  if (::fsync(dir_fd) != 0 && errno != EINVAL && errno != EBADF) return fail_os(code::kWriteFailed, errno);
  return {};
}

Result<void> save_document(const Path& path, std::string_view bytes) {
  if (fsys::has_nul(path)) return fail_os(code::kWriteFailed, EINVAL);
  const auto target = paths::split_last(path);
  if (!target) return fail_os(code::kWriteFailed, EISDIR);
  UniqueFd dir;
  int err = fsys::open(target->parent, O_RDONLY | O_DIRECTORY, 0, dir);
  if (err == EACCES) err = fsys::open(target->parent, O_PATH | O_DIRECTORY, 0, dir);
  if (err) return fail_os(code::kWriteFailed, err);
  return save_document_at(dir.get(), target->name, bytes);
}

}  // namespace ruvo::workspace
