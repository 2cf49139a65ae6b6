#include "updater/archive_installer.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "updater/first_start.h"

namespace ruvo::updater {
namespace fs = std::filesystem;
namespace {

struct ReadArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteArchiveDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

// Removes a folder tree when it goes out of scope: the staging tree after a failure, and the
// previous release after a successful swap.
class TreeRemover {
 public:
  explicit TreeRemover(fs::path path) : path_(std::move(path)) {}
  TreeRemover(const TreeRemover&) = delete;
  TreeRemover& operator=(const TreeRemover&) = delete;
  ~TreeRemover() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Error damaged(archive* a) {
  const char* why = archive_error_string(a);
  return make_error(std::string("the update archive is damaged: ") + (why ? why : "unknown error"));
}

Error outside(std::string_view name) {
  return make_error("the update archive holds a path that leaves its folder: `" + std::string(name) + "`");
}

std::vector<std::string> components(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& part : p) {
    const std::string s = part.string();
    if (!s.empty() && s != "." && s != "/") out.push_back(s);
  }
  return out;
}

// The entry name as a path relative to the new tree, or a refusal when it could leave it.
Result<fs::path> relative_inside(std::string_view name) {
  if (name.empty() || name.front() == '/') return outside(name);
  fs::path out;
  for (const std::string& part : components(fs::path(name))) {
    if (part == "..") return outside(name);
    out /= part;
  }
  return out;
}

// Follows a link the way path resolution would, through the links it meets inside `root`; false
// when it leaves `root`, meets an absolute target, or loops.
bool link_stays_inside(const fs::path& root, const fs::path& link) {
  constexpr int kMaxHops = 40;
  std::vector<std::string> at = components(link.parent_path());
  std::error_code ec;
  fs::path target = fs::read_symlink(root / link, ec);
  if (ec || target.is_absolute()) return false;
  std::deque<std::string> todo;
  for (auto& c : components(target)) todo.push_back(c);
  int hops = 0;
  while (!todo.empty()) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c == "..") {
      if (at.empty()) return false;
      at.pop_back();
      continue;
    }
    at.push_back(c);
    fs::path here = root;
    for (const auto& a : at) here /= a;
    if (!fs::is_symlink(fs::symlink_status(here, ec))) continue;
    fs::path next = fs::read_symlink(here, ec);
    if (ec || next.is_absolute() || ++hops > kMaxHops) return false;
    at.pop_back();
    auto parts = components(next);
    todo.insert(todo.begin(), parts.begin(), parts.end());
  }
  return true;
}

// Read letter by letter from the link's own folder: false when the target climbs above the tree.
// Links through other links are followed later, once the whole tree is there (check_tree).
bool target_stays_inside(const fs::path& link, std::string_view target) {
  std::size_t depth = components(link.parent_path()).size();
  for (const std::string& part : components(fs::path(target))) {
    if (part != "..") {
      ++depth;
    } else if (depth-- == 0) {
      return false;
    }
  }
  return true;
}

// libarchive's text names the private staging folder; the user knows only the archive's names.
Error unpack_failed(archive* a, const fs::path& root) {
  const char* why = archive_error_string(a);
  std::string text = why ? why : "unknown error";
  const std::string staging = root.string() + "/";
  for (auto at = text.find(staging); at != std::string::npos; at = text.find(staging, at))
    text.erase(at, staging.size());
  return make_error("could not unpack the update: " + text);
}

Result<void> unpack(const fs::path& archive_path, const fs::path& root) {
  std::unique_ptr<archive, ReadArchiveDeleter> in(archive_read_new());
  std::unique_ptr<archive, WriteArchiveDeleter> out(archive_write_disk_new());
  if (!in || !out) return make_error("could not start unpacking the update");
  archive_read_support_filter_all(in.get());
  archive_read_support_format_all(in.get());
  // Links already unpacked are never written through, and no name may climb with "..".
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(in.get(), archive_path.c_str(), 65536) != ARCHIVE_OK)
    return damaged(in.get());

  archive_entry* entry = nullptr;
  while (true) {
    const int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return damaged(in.get());
    const char* raw_name = archive_entry_pathname(entry);
    RUVO_ASSIGN_OR_RETURN(auto name, relative_inside(raw_name ? raw_name : ""));
    if (name.empty()) continue;  // the archive's "./" stands for the tree itself

    const mode_t type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    if (hardlink) {
      RUVO_ASSIGN_OR_RETURN(auto link, relative_inside(hardlink));
      archive_entry_copy_hardlink(entry, (root / link).c_str());
    } else if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
      return make_error("the update archive holds a special file: `" + std::string(raw_name) + "`");
    }
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!target || target[0] == '/' || !target_stays_inside(name, target)) return outside(raw_name);
    }
    archive_entry_copy_pathname(entry, (root / name).c_str());

    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
      return unpack_failed(out.get(), root);
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int rb;
    while ((rb = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
        return unpack_failed(out.get(), root);
    }
    if (rb != ARCHIVE_EOF) return damaged(in.get());
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      return unpack_failed(out.get(), root);
  }
  if (archive_write_close(out.get()) < ARCHIVE_WARN)
    return unpack_failed(out.get(), root);
  return {};
}

Result<void> check_tree(const fs::path& root, const std::string& executable) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink()) continue;
    const fs::path link = it->path().lexically_relative(root);
    if (!link_stays_inside(root, link)) return outside(link.string());
  }
  if (ec) return make_error("could not check the unpacked update: " + ec.message());
  if (!executable.empty()) {
    const fs::path exe = root / executable;
    if (!fs::is_regular_file(exe) || ::access(exe.c_str(), X_OK) != 0)
      return make_error("the update archive does not contain the program `" + executable + "`");
  }
  return {};
}

// The release must be the one the feed offered: an older archive that is validly signed must not
// pass for a newer version.
Result<void> check_version(const fs::path& root, const ExpectedRelease& release) {
  const std::string offered = release.version.to_string();
  const auto record = version_record(root);
  if (!record) {
    if (release.named_by_signature) return {};
    return make_error("the update archive does not say which version it holds (expected " + offered + ")");
  }
  auto held = parse_version(*record);
  if (!held.ok() || compare(held.value(), release.version) != 0)
    return make_error("the update archive holds version `" + *record + "`, not the offered " + offered);
  return {};
}

// Every file and folder of the new tree reaches the disk before the swap makes it the installation.
Result<void> sync_tree(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink()) continue;
    RUVO_TRY(sync_path(it->path()));
  }
  if (ec) return make_error("could not sync the unpacked update: " + ec.message());
  return sync_path(root);
}

// The install marker describes the installation, not the release: the new tree keeps the
// installed one, whatever the archive holds under that name.
Result<void> carry_marker(const fs::path& installed, const fs::path& staged) {
  const fs::path marker = installed / kInstallMarker;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(marker, ec))) return {};
  fs::remove_all(staged / kInstallMarker, ec);
  if (!fs::copy_file(marker, staged / kInstallMarker, ec))
    return make_error("could not prepare the update: " + ec.message());
  return {};
}

Error install_failed(int error) {
  return make_error("could not install the update: " + std::string(std::strerror(error)));
}

// Puts `staged` in place of `installed` and answers where the tree that was installed now is, or
// none when there was none. One atomic exchange where the file system supports it; otherwise two
// renames, the first undone if the second fails.
Result<std::optional<fs::path>> swap_into_place(const fs::path& staged, const fs::path& installed) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(installed, ec))) {
    if (::rename(staged.c_str(), installed.c_str()) != 0) return install_failed(errno);
    return std::optional<fs::path>();
  }
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0)
    return std::optional<fs::path>(staged);
  if (errno != EINVAL && errno != ENOSYS) return install_failed(errno);

  fs::path aside = staged;
  aside += ".old";
  if (::rename(installed.c_str(), aside.c_str()) != 0) return install_failed(errno);
  if (::rename(staged.c_str(), installed.c_str()) != 0) {
    const int error = errno;
    (void)::rename(aside.c_str(), installed.c_str());
    return install_failed(error);
  }
  return std::optional<fs::path>(aside);
}

}  // namespace

bool compressed_stream_complete(const fs::path& file) {
  std::unique_ptr<archive, ReadArchiveDeleter> in(archive_read_new());
  if (!in) return true;
  archive_read_support_filter_all(in.get());
  archive_read_support_format_raw(in.get());
  if (archive_read_open_filename(in.get(), file.c_str(), 65536) != ARCHIVE_OK) return false;
  archive_entry* entry = nullptr;
  if (archive_read_next_header(in.get(), &entry) != ARCHIVE_OK) return false;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  int r;
  while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
  }
  return r == ARCHIVE_EOF;
}

Result<void> install_archive(const fs::path& archive_path, const InstallLayout& layout,
                             const ExpectedRelease& release) {
  std::error_code ec;
  // Canonical, so that no link in the path can redirect the swap or trip the unpacker's link checks.
  const fs::path installed = fs::weakly_canonical(fs::absolute(layout.install_dir), ec);
  if (ec || installed.filename().empty())
    return make_error("the installation folder `" + layout.install_dir.string() + "` is not usable");

  std::string pattern = (installed.parent_path() / ("." + installed.filename().string() + ".update-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return make_error("could not prepare the update next to `" + installed.string() + "`: " + std::strerror(errno));
  TreeRemover staging{fs::path(pattern)};

  RUVO_TRY(unpack(archive_path, staging.path()));
  RUVO_TRY(check_tree(staging.path(), layout.executable));
  RUVO_TRY(check_version(staging.path(), release));
  RUVO_TRY(carry_marker(installed, staging.path()));

  struct stat old_tree {};
  const mode_t mode = ::stat(installed.c_str(), &old_tree) == 0 ? (old_tree.st_mode & 07777) : 0755;
  if (::chmod(staging.path().c_str(), mode) != 0)
    return make_error("could not prepare the update: " + std::string(std::strerror(errno)));
  RUVO_TRY(sync_tree(staging.path()));

  // An update that has not started yet is not worth returning to: the tree kept from before it
  // stays the one to go back to, and the never-started tree is dropped.
  const bool keep_outgoing = !start_pending(installed);
  const fs::path previous = previous_tree(installed);
  if (keep_outgoing) fs::remove_all(previous, ec);

  RUVO_ASSIGN_OR_RETURN(auto outgoing, swap_into_place(staging.path(), installed));
  if (outgoing) {
    if (!keep_outgoing) {
      TreeRemover never_started(*outgoing);
    } else if (::rename(outgoing->c_str(), previous.c_str()) != 0) {
      // The new tree is in place; only the way back is lost.
      TreeRemover dropped(*outgoing);
    }
  }
  (void)sync_path(installed.parent_path());
  if (outgoing) RUVO_TRY(write_start_record(installed));
  return {};
}

}  // namespace ruvo::updater
