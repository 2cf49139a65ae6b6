/*
 * Reads, replaces and removes whole files with POSIX calls and turns errno into an error that
 * names the path. A replacement follows a fixed order: write a temporary sibling, flush and close
 * it, rename it over the target, then flush the folder. The target is untouched until the rename,
 * and a failure once the temporary file exists tries to remove that file.
 */
#include "platform/services/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ruvo::platform {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that the close's own error is seen (some file systems report write errors there).
  bool close() {
    int fd = fd_;
    // Cleared before closing, even if the close fails, so the destructor cannot close the same
    // number again after it may have been reused.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Error os_error(std::string_view what, const std::string& path, int code) {
  return make_error(std::string(what) + " " + path + ": " + std::strerror(code));
}

// "a.json" gives ".", "/a.json" gives "/", and "/x/a.json" gives "/x".
std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One write may accept only part of the data: if 4 of 10 bytes go out, the loop continues with the
// other 6. On false, errno still holds the cause for the caller.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<std::optional<std::string>> read_file_if_exists(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only a missing file gives nullopt; an empty one gives an empty string.
    if (errno == ENOENT) return std::optional<std::string>();
    return os_error("cannot open", path, errno);
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot read", path, errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(bytes));
}

Result<void> write_file_atomically(const std::string& path, std::string_view bytes) {
  const std::string dir = parent_of(path);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return make_error("cannot create " + dir + ": " + ec.message());

  // The temporary file sits in the target's folder because a rename cannot cross file systems.
  // mkostemp fills in the X's in place, so `temp` then holds the real name.
  std::string temp = path + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return os_error("cannot create a temporary file beside", path, errno);
  auto discard = [&](std::string_view what) {
    // Saved first because unlink may overwrite errno.
    int code = errno;
    ::unlink(temp.c_str());
    return os_error(what, path, code);
  };
  // mkostemp creates the file readable by its owner only; the final mode is set before the rename
  // makes it visible under the target's name.
  if (::fchmod(fd.get(), 0644) != 0) return discard("cannot set permissions for");
  if (!write_all(fd.get(), bytes)) return discard("cannot write");
  if (::fsync(fd.get()) != 0) return discard("cannot flush");
  if (!fd.close()) return discard("cannot write");
  if (::rename(temp.c_str(), path.c_str()) != 0) return discard("cannot replace");

  // The rename itself lives in the folder: flush it too, or a power cut may bring back the old file.
  Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new content is already in place, so a folder that cannot be opened or flushed does not
  // turn the result into an error.
  if (folder.get() >= 0) ::fsync(folder.get());
  return {};
}

Result<void> remove_file_if_exists(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error("cannot remove", path, errno);
  return {};
}

}  // namespace ruvo::platform
