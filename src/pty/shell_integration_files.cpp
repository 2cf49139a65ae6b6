/*
 * Puts the start-up scripts for bash and zsh on disk and works out the arguments and environment
 * that make a shell load them. integration_dir only picks a path from the environment and touches
 * no file there; prepare_integration creates the folder it is given, writes the scripts and
 * returns the launch settings. The folder is made and checked before a script goes into it.
 * Nothing is remembered between calls, so each one compares the files on disk again.
 */
#include "pty/shell_integration_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/system_error.h"
#include "lib/unique_fd.h"

namespace ruvo {

namespace {

constexpr std::string_view kAppFolder = RUVO_APP_ID;

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_dir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` and its missing parents, the new ones readable by the user alone. The last one must
// be a folder the user owns that nobody else may write: scripts a shell runs are read from it.
Result<void> make_private_dirs(const std::string& path) {
  // Each slash after the first character, and the end of the path, closes a prefix to create:
  // "/a/b" gives "/a", then "/a/b".
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return make_error(system_error_text(errno));
  }
  struct stat st {};
  // lstat, not stat: a symbolic link in the last place shows as a link and fails the folder test.
  if (::lstat(path.c_str(), &st) != 0) return make_error(system_error_text(errno));
  // 022 covers the write bits of group and others: 0755 passes, 0775 is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
    return make_error(path + " is not a private folder");
  return {};
}

// A file that cannot be opened or read counts as different, so the caller writes it anew.
bool same_text(const std::string& path, std::string_view text) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  std::string have;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0) {
    have.append(buffer, static_cast<std::size_t>(n));
    if (have.size() > text.size()) return false;
  }
  // n is -1 after a read error, which must not pass as a match even if the bytes so far are equal.
  return n == 0 && have == text;
}

// Written beside the target and renamed over it, so a shell starting meanwhile never reads half.
Result<void> write_script(const std::string& dir, std::string_view name, std::string_view text) {
  const std::string path = dir + "/" + std::string(name);
  if (same_text(path, text)) return {};
  // mkostemp fills in the X's in place, so temp then holds the real name for the rename and the
  // unlinks.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return make_error(system_error_text(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before unlink can change errno; a write of 0 bytes sets none, hence EIO.
      const int error = n < 0 ? errno : EIO;
      ::unlink(temp.c_str());
      return make_error(system_error_text(error));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd.get(), 0600) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return make_error(system_error_text(error));
  }
  return {};
}

}  // namespace

std::optional<std::string> integration_dir() {
  // The runtime folder must already exist; the later choices need only be absolute, as missing
  // folders are created afterwards.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/' && is_dir(runtime))
    return std::string(runtime) + "/" + std::string(kAppFolder) + "/shell-integration";
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
    return std::string(cache) + "/" + std::string(kAppFolder) + "/shell-integration";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return std::string(home) + "/.cache/" + std::string(kAppFolder) + "/shell-integration";
  return std::nullopt;
}

Result<std::optional<IntegrationLaunch>> prepare_integration(std::string_view shell, const std::string& dir) {
  const std::string_view name = base_name(shell);
  if (name == "bash") {
    RUVO_TRY(make_private_dirs(dir));
    RUVO_TRY(write_script(dir, "bashrc", kIntegration_bash));
    return std::optional<IntegrationLaunch>(IntegrationLaunch{{"--rcfile", dir + "/bashrc"}, {}});
  }
  if (name == "zsh") {
    const std::string zdotdir = dir + "/zsh";
    RUVO_TRY(make_private_dirs(zdotdir));
    RUVO_TRY(write_script(zdotdir, ".zshenv", kIntegration_zshenv));
    RUVO_TRY(write_script(zdotdir, ".zshrc", kIntegration_zshrc));
    IntegrationLaunch launch;
    // The user's own ZDOTDIR, if any, is where the scripts read the user's files from.
    if (const char* user = std::getenv("ZDOTDIR"); user != nullptr) launch.environment.emplace_back("RUVO_USER_ZDOTDIR", user);
    // zsh looks for .zshenv and .zshrc in ZDOTDIR, so it needs no extra arguments.
    launch.environment.emplace_back("ZDOTDIR", zdotdir);
    return std::optional<IntegrationLaunch>(std::move(launch));
  }
  // An empty optional is a success, distinct from an error.
  return std::optional<IntegrationLaunch>();
}

}  // namespace ruvo
