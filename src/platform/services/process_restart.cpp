/*
 * Records how this process was started and later replaces it with a new image.
 * current_program_image fills a ProgramImage from /proc, and exec_program_image turns it back into
 * an argument vector and tries the launcher, the executable, then the running image. Descriptors
 * are only marked before the first attempt, so they stay open if every exec fails.
 */
#include "platform/services/process_restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>

#include "platform/services/atomic_file.h"
#include "updater/first_start.h"

namespace ruvo::platform {
namespace {

void close_all_on_exec() {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: mark each open descriptor by hand.
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    // The names "." and ".." convert to 0 and drop out with the standard streams; the listing's
    // own descriptor is left to closedir.
    if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  ::closedir(dir);
}

}  // namespace

Result<ProgramImage> current_program_image() {
  ProgramImage image;
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the path is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) return make_error(std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
  image.executable.assign(path, static_cast<std::size_t>(n));
  if (auto launcher = updater::installed_launcher(std::filesystem::path(image.executable).parent_path()))
    image.launcher = launcher->string();

  RUVO_ASSIGN_OR_RETURN(const std::optional<std::string> cmdline, read_file_if_exists("/proc/self/cmdline"));
  if (!cmdline.has_value() || cmdline->empty()) return make_error("cannot read /proc/self/cmdline");
  const std::string& bytes = *cmdline;
  std::size_t start = 0;
  // Each argument ends in a zero byte, and empty ones are kept: "a\0\0b\0" gives "a", "" and "b".
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    image.argv.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return image;
}

Result<void> exec_program_image(const ProgramImage& image) {
  std::vector<char*> argv;
  // The pointers borrow from image.argv, which must stay unchanged until exec.
  for (const std::string& arg : image.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  close_all_on_exec();
  // execv returns only on failure, so the loop then moves on to the next candidate.
  for (const std::string& program : {image.launcher, image.executable}) {
    if (!program.empty() && ::access(program.c_str(), X_OK) == 0) ::execv(program.c_str(), argv.data());
  }
  ::execv("/proc/self/exe", argv.data());
  return make_error(std::string("cannot restart: ") + std::strerror(errno));
}

}  // namespace ruvo::platform
