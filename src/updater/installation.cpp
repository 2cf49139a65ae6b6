/*
 * Decides whether an installed tree may be replaced, and pulls version strings out of a signature
 * comment or a tree's record. The ownership check resolves the folder, then tests its name, its
 * marker and finally the package query, so a child process is started only for a folder that
 * passed the first two. Each failure gives the same refusal. Nothing here keeps state or writes to
 * the tree.
 */
#include "updater/installation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

extern char** environ;

namespace ruvo::updater {
namespace fs = std::filesystem;
namespace {

std::optional<std::string> read_small_file(const fs::path& file) {
  constexpr std::uintmax_t kMaxBytes = 64 * 1024;
  std::error_code ec;
  // symlink_status does not follow links, so a symlink is refused even when it points to a regular
  // file. A file of exactly 65536 bytes still passes.
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) || fs::file_size(file, ec) > kMaxBytes || ec)
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool marker_says_self(const fs::path& dir, std::string_view identifier) {
  auto text = read_small_file(dir / kInstallMarker);
  if (!text) return false;
  const auto marker = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
  // ends here too.
  if (!marker.is_object()) return false;
  const auto id = marker.find("identifier");
  const auto updates = marker.find("updates");
  return id != marker.end() && id->is_string() && *id == identifier && updates != marker.end() &&
         updates->is_string() && *updates == "self";
}

}  // namespace

bool dpkg_owns(const fs::path& file) {
  // Without a shell: the path is one argument whatever it holds. Output is not needed.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "dpkg", flag = "-S", path = file.string();
  char* argv[] = {program.data(), flag.data(), path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "dpkg", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; retrying on EINTR makes sure the child is reaped and status
  // is filled.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal counts as "not owned", just like a non-zero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Result<void> check_self_managed(const InstallLayout& layout, const PackageQuery& package_owns) {
  const auto refuse = [] { return make_error(std::string(kManagedElsewhere)); };
  std::error_code ec;
  // Links and ".." are resolved first, so the name compared below is that of the real folder, not
  // of a link leading to it.
  const fs::path dir = fs::weakly_canonical(fs::absolute(layout.install_dir), ec);
  if (ec || layout.identifier.empty() || dir.filename() != layout.identifier) return refuse();
  if (!marker_says_self(dir, layout.identifier)) return refuse();
  if (package_owns && package_owns(dir / layout.executable)) return refuse();
  return {};
}

std::optional<std::string> version_in_comment(std::string_view comment) {
  constexpr std::string_view kField = "version:";
  std::size_t at = 0;
  while (at < comment.size()) {
    // The last field has no separator after it, so npos is clamped to the comment's length. For
    // "file:a\tversion:2.0.0" the first field ends at 6, the next starts at 7 and yields "2.0.0".
    // A bare "version:" is passed over and the search goes on.
    const std::size_t end = std::min(comment.find_first_of(" \t", at), comment.size());
    const std::string_view field = comment.substr(at, end - at);
    if (field.starts_with(kField) && field.size() > kField.size())
      return std::string(field.substr(kField.size()));
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> version_record(const fs::path& tree) {
  auto text = read_small_file(tree / kVersionRecord);
  if (!text) return std::nullopt;
  const std::string_view all = *text;
  // Without a newline, find gives npos and substr takes the whole text. A blank first line gives
  // an empty string, not nullopt.
  return std::string(trim(all.substr(0, all.find('\n'))));
}

}  // namespace ruvo::updater
