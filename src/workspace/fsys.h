#pragma once
// The workspace service's only door to the file system. Paths are byte strings and may come from
// JSON with an embedded U+0000; every call here refuses such a path with EINVAL before it reaches
// the kernel, which would otherwise see a shorter, different path.
//
// Calls answer 0 or an errno value; results go to out-parameters.

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "lib/unique_fd.h"

namespace ruvo::workspace::fsys {

inline bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

int lstat(const std::string& path, struct stat& st);
int stat(const std::string& path, struct stat& st);
// The canonical absolute path: every link resolved, no "." or "..".
int realpath(const std::string& path, std::string& out);

int open(const std::string& path, int flags, mode_t mode, UniqueFd& out);
// `name` in the folder `dir_fd` (openat, retried on EINTR; O_CLOEXEC always added).
int open_at(int dir_fd, const std::string& name, int flags, mode_t mode, UniqueFd& out);
int opendir(const std::string& path, UniqueDir& out);
int mkdir(const std::string& path, mode_t mode);
// Fails with EEXIST instead of replacing what is at `to`.
int rename_noreplace(const std::string& from, const std::string& to);
int rename(const std::string& from, const std::string& to);
int unlink(const std::string& path);

// Whole-file and whole-buffer transfers on descriptors, retrying short reads and writes.
int read_all(int fd, std::string& out, std::size_t size_hint);
// The same, answering EFBIG as soon as more than `limit` bytes arrive: a file that grows while it
// is read, or one whose reported size means nothing (/dev/zero), never fills memory.
int read_at_most(int fd, std::string& out, std::size_t size_hint, std::size_t limit);
int write_all(int fd, std::string_view bytes);

}  // namespace ruvo::workspace::fsys
