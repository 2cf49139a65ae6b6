#include "workspace/beneath.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "workspace/fsys.h"
#include "workspace/paths.h"

namespace ruvo::workspace::beneath {
namespace {

std::atomic<bool> g_walk_only{false};
// Set once openat2 answered ENOSYS: the kernel will not grow it while we run.
std::atomic<bool> g_no_openat2{false};

int openat2_call(int dir_fd, const char* path, int flags, unsigned mode, std::uint64_t resolve, UniqueFd& out) {
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // The kernel refuses a mode without O_CREAT or O_TMPFILE.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) how.mode = mode;
  how.resolve = resolve;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, dir_fd, path, &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  out = UniqueFd(static_cast<int>(fd));
  return 0;
}

bool use_openat2() { return !g_walk_only.load(std::memory_order_relaxed) && !g_no_openat2.load(std::memory_order_relaxed); }

int openat_retry(int dir_fd, const char* name, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::openat(dir_fd, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -errno : fd;
}

}  // namespace

void force_walk(bool on) { g_walk_only.store(on); }

int open_by_walk(int dir_fd, std::string_view rel, int flags, unsigned mode, UniqueFd& out) {
  if (fsys::has_nul(rel)) return EINVAL;
  if (!rel.empty() && rel.front() == '/') return EXDEV;
  const auto parts = paths::components(rel);
  for (std::string_view part : parts)
    if (part == "..") return EXDEV;
  if (parts.empty()) {
    const int fd = openat_retry(dir_fd, ".", flags, mode);
    if (fd < 0) return -fd;
    out = UniqueFd(fd);
    return 0;
  }
  UniqueFd held;
  int at = dir_fd;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    const int fd = openat_retry(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
    if (fd < 0) {
      // A link on the way answers ENOTDIR here; say ELOOP, as for a link at the end.
      struct stat st {};
      if (fd == -ENOTDIR && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return ELOOP;
      return -fd;
    }
    held = UniqueFd(fd);
    at = held.get();
  }
  const std::string last(parts.back());
  const int fd = openat_retry(at, last.c_str(), flags | O_NOFOLLOW, mode);
  if (fd < 0) return -fd;
  out = UniqueFd(fd);
  return 0;
}

int open(int dir_fd, std::string_view rel, int flags, unsigned mode, UniqueFd& out) {
  if (fsys::has_nul(rel)) return EINVAL;
  if (use_openat2()) {
    const std::string path = rel.empty() ? std::string(".") : std::string(rel);
    const int err = openat2_call(dir_fd, path.c_str(), flags, mode, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS, out);
    if (err != ENOSYS) return err;
    g_no_openat2.store(true);
  }
  return open_by_walk(dir_fd, rel, flags, mode, out);
}

int open_canonical(const std::string& path, int flags, UniqueFd& out) {
  if (fsys::has_nul(path)) return EINVAL;
  if (path.empty() || path.front() != '/') return EINVAL;
  if (use_openat2()) {
    const int err = openat2_call(AT_FDCWD, path.c_str(), flags, 0, RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS, out);
    if (err != ENOSYS) return err;
    g_no_openat2.store(true);
  }
  const int root = openat_retry(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0);
  if (root < 0) return -root;
  const UniqueFd root_fd(root);
  return open_by_walk(root_fd.get(), std::string_view(path).substr(1), flags, 0, out);
}

int open_parent(int dir_fd, std::string_view rel, Parent& out) {
  // The name is used in *at calls as a C string: one with U+0000 would name a shorter entry.
  if (fsys::has_nul(rel)) return EINVAL;
  const auto split = paths::split_last(rel);
  if (!split) return EINVAL;
  int err = open(dir_fd, split->parent, O_RDONLY | O_DIRECTORY, 0, out.dir);
  // A folder we may enter and change but not list: still usable as the place of an operation.
  if (err == EACCES) err = open(dir_fd, split->parent, O_PATH | O_DIRECTORY, 0, out.dir);
  if (err) return err;
  out.name = split->name;
  return 0;
}

}  // namespace ruvo::workspace::beneath
