/*
 * Wraps the POSIX file calls so that failures come back as errno values and opened descriptors and
 * folders land in owning handles. An out-handle is assigned only on success, so a failed open
 * leaves the caller's handle as it was. The transfer loops at the end work on descriptors already
 * open and carry on after an interrupted call.
 */
#include "workspace/fsys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace ruvo::workspace::fsys {

int lstat(const std::string& path, struct stat& st) {
  if (has_nul(path)) return EINVAL;
  return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

int stat(const std::string& path, struct stat& st) {
  if (has_nul(path)) return EINVAL;
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

int realpath(const std::string& path, std::string& out) {
  if (has_nul(path)) return EINVAL;
  // With a null buffer realpath allocates the result with malloc, so it must go back through free,
  // on early return too.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return errno;
  out = resolved.get();
  return 0;
}

int open_at(int dir_fd, const std::string& name, int flags, mode_t mode, UniqueFd& out) {
  int fd;
  do {
    // Setting O_CLOEXEC in the open itself leaves no moment in which a program started by another
    // thread could inherit the descriptor.
    fd = ::openat(dir_fd, name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  out = UniqueFd(fd);
  return 0;
}

int open(const std::string& path, int flags, mode_t mode, UniqueFd& out) {
  if (has_nul(path)) return EINVAL;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  out = UniqueFd(fd);
  return 0;
}

int opendir(const std::string& path, UniqueDir& out) {
  if (has_nul(path)) return EINVAL;
  DIR* d = ::opendir(path.c_str());
  if (!d) return errno;
  out.reset(d);
  return 0;
}

int mkdir(const std::string& path, mode_t mode) {
  if (has_nul(path)) return EINVAL;
  return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
}

int rename_noreplace(const std::string& from, const std::string& to) {
  if (has_nul(from) || has_nul(to)) return EINVAL;
  // The kernel checks for the target and renames in one step, so a file created at the last moment
  // is not overwritten. A file system without this flag also answers EINVAL.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int rename(const std::string& from, const std::string& to) {
  if (has_nul(from) || has_nul(to)) return EINVAL;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int unlink(const std::string& path) {
  if (has_nul(path)) return EINVAL;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int read_all(int fd, std::string& out, std::size_t size_hint) {
  // One below the largest size_t, because read_at_most computes limit + 1, which would otherwise
  // wrap to 0.
  return read_at_most(fd, out, size_hint, static_cast<std::size_t>(-1) - 1);
}

int read_at_most(int fd, std::string& out, std::size_t size_hint, std::size_t limit) {
  out.clear();
  if (size_hint > limit) size_hint = limit;
  // One byte beyond the hint so that a file of exactly the reported size is read in one pass and
  // the next read sees the end.
  out.resize(size_hint + 1);
  std::size_t used = 0;
  while (true) {
    if (used > limit) return EFBIG;
    // With a hint of 10 the buffer goes from 11 to 4118 bytes, or to 101 under a limit of 100;
    // that extra byte is what reveals an oversized file. The buffer always grows here, since a
    // read of zero bytes would look like the end.
    if (used == out.size()) out.resize(std::min(out.size() * 2 + 4096, limit + 1));
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  // Trimmed only on success: after an error the string still has its buffer length and must not be
  // used as content.
  out.resize(used);
  return 0;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace ruvo::workspace::fsys
