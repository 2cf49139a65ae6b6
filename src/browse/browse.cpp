#include "browse/browse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "text/lower.h"
#include "text/utf8.h"
#include "workspace/errors.h"
#include "workspace/fsys.h"
#include "workspace/safe_write.h"

namespace ruvo::browse {

namespace fsys = workspace::fsys;

namespace {

Error os_error(std::string_view prefix, int errnum) {
  return make_error(std::string(prefix) + system_error_text(errnum));
}

// Folders that hold build output or tool state rather than anything a person browses.
bool is_skipped_dir(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kSkipped = {".git", "dist", "target", ".angular", "node_modules"};
  return std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end();
}

// Whether the entry itself (never what a link points to) is a folder; nothing when it cannot be
// told.
std::optional<bool> entry_is_dir(int dir_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return S_ISDIR(st.st_mode);
}

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

const char* env_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && text::is_valid_utf8(value) ? value : nullptr;
}

// Where the bytes for `path` really go: the file a link points to, so that saving through a link
// updates its target instead of replacing the link. Absolute, because the save's temporary sibling
// is named from the folder part.
Result<std::string> write_target(std::string_view path) {
  std::string target(path);
  if (!target.starts_with('/')) {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return os_error("write failed: ", errno);
    target = join(cwd, target);
    std::free(cwd);
  }
  struct stat st {};
  if (fsys::lstat(target, st) == 0 && S_ISLNK(st.st_mode)) {
    std::string resolved;
    // A dangling link is written through, which creates its target as a plain open would.
    if (fsys::realpath(target, resolved) == 0) target = std::move(resolved);
  }
  return target;
}

}  // namespace

void to_json(Json& out, const FsEntry& entry) {
  out = Json{{"name", entry.name}, {"path", entry.path}, {"isDir", entry.is_dir}};
}

std::string home_dir() {
  if (const char* home = env_text("HOME")) return home;
  if (const char* profile = env_text("USERPROFILE")) return profile;
  return "/";
}

Result<std::vector<FsEntry>> list_dir(std::string_view path) {
  fsys::UniqueDir dir;
  if (int err = fsys::opendir(std::string(path), dir)) return os_error("read_dir failed: ", err);

  struct Listed {
    FsEntry entry;
    std::string key;  // the lower-cased name, compared as bytes
  };
  std::vector<Listed> listed;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view raw_name = entry->d_name;
    if (raw_name == "." || raw_name == "..") continue;
    const auto is_dir = entry_is_dir(::dirfd(dir.get()), *entry);
    if (!is_dir) continue;
    if (*is_dir && is_skipped_dir(raw_name)) continue;
    std::string name = text::decode_lossy(raw_name);
    std::string key = text::to_lower(name);
    listed.push_back({FsEntry{std::move(name), text::decode_lossy(join(path, raw_name)), *is_dir}, std::move(key)});
  }
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.entry.is_dir != b.entry.is_dir) return a.entry.is_dir;
    return a.key < b.key;
  });
  std::vector<FsEntry> entries;
  entries.reserve(listed.size());
  for (Listed& l : listed) entries.push_back(std::move(l.entry));
  return entries;
}

Result<std::string> read_file(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  if (int err = fsys::stat(p, st)) return os_error("stat failed: ", err);
  const auto too_large = [](std::uint64_t size) {
    return make_error("file too large (" + std::to_string(size) + " bytes, limit " + std::to_string(kReadLimit) + ")");
  };
  // Non-blocking, so that opening a pipe does not wait for a writer; then only a regular file is
  // read (a pipe may never end, a device such as /dev/zero never does).
  UniqueFd fd;
  if (int err = fsys::open(p, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd)) return os_error("read failed: ", err);
  if (::fstat(fd.get(), &st) != 0) return os_error("read failed: ", errno);
  if (S_ISDIR(st.st_mode)) return os_error("read failed: ", EISDIR);
  if (!S_ISREG(st.st_mode)) return make_error("read failed: not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kReadLimit) return too_large(size);
  std::string bytes;
  // The limit holds while reading too: the file may grow after fstat.
  if (int err = fsys::read_at_most(fd.get(), bytes, static_cast<std::size_t>(size), kReadLimit))
    return err == EFBIG ? too_large(kReadLimit + 1) : os_error("read failed: ", err);
  return text::decode_lossy(std::move(bytes));
}

Result<void> write_file(std::string_view path, std::string_view content) {
  // A name with a trailing separator can only be a folder; a plain open refuses it the same way.
  if (path.ends_with('/')) return os_error("write failed: ", EISDIR);
  RUVO_ASSIGN_OR_RETURN(const std::string target, write_target(path));
  auto saved = workspace::save_document(target, content);
  if (saved.ok()) return {};
  // The shared save reports the workspace's code; this command has its own prefix.
  const std::string workspace_prefix = std::string(workspace::code::kWriteFailed) + ": ";
  std::string detail = saved.error();
  if (detail.starts_with(workspace_prefix)) detail.erase(0, workspace_prefix.size());
  return make_error("write failed: " + detail);
}

}  // namespace ruvo::browse
