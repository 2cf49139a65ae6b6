/*
 * Moves an entry to a Trash folder by renaming it, so the Trash has to be on the entry's own
 * device. The device number read from the entry picks the home Trash or one at the top of its
 * mount. The info record is then written, and the entry is renamed last. The helpers return 0 or
 * an errno value and fill `out` only on success; move_to_trash_at turns the number into the error
 * text.
 */
#include "workspace/trash.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/system_error.h"
#include "lib/unique_fd.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"

namespace ruvo::workspace {
namespace {

int open_dir_at(int at, const char* name, UniqueFd& out) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  out = UniqueFd(fd);
  return 0;
}

// Opens (creating it, private to the user, when missing) the folder `name` in `at`.
int ensure_dir_at(int at, const char* name, UniqueFd& out) {
  // EEXIST does not prove that a folder is there; the open that follows fails if the name is a
  // file or a link.
  if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST) return errno;
  return open_dir_at(at, name, out);
}

// Opens an absolute folder, creating what is missing on the way.
int ensure_dir(const std::string& path, UniqueFd& out) {
  UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at) return errno;
  for (std::string_view part : paths::components(path)) {
    UniqueFd next;
    const std::string name(part);
    if (::mkdirat(at.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    // Links are followed here, unlike in open_dir_at, so a data folder reached through a link
    // still works.
    const int fd = ::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    at = UniqueFd(fd);
  }
  out = std::move(at);
  return 0;
}

// An unset, empty or relative XDG_DATA_HOME falls back to .local/share in the home folder.
std::string data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return paths::join(g_get_home_dir(), ".local/share");
}

// The top of the mount holding the folder `dir_fd`: walks up through ".." while the device stays
// the same.
int mount_top(int dir_fd, dev_t dev, UniqueFd& out) {
  UniqueFd current(::openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!current) return errno;
  while (true) {
    struct stat here {};
    if (::fstat(current.get(), &here) != 0) return errno;
    UniqueFd up(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up) return errno;
    struct stat above {};
    if (::fstat(up.get(), &above) != 0) return errno;
    // Stops below a parent on another device, or at "/", whose ".." is itself. From /mnt/usb/a,
    // with /mnt on another device, the climb ends at /mnt/usb.
    if (above.st_dev != dev || (above.st_ino == here.st_ino && above.st_dev == here.st_dev)) break;
    current = std::move(up);
  }
  out = std::move(current);
  return 0;
}

// The Trash folder for an entry on the device `dev`.
int open_trash(int dir_fd, dev_t dev, UniqueFd& out) {
  UniqueFd home;
  // A home Trash that cannot be opened or created is not an error yet; the mount's own Trash is
  // tried next.
  if (ensure_dir(paths::join(data_home(), "Trash"), home) == 0) {
    struct stat st {};
    if (::fstat(home.get(), &st) == 0 && st.st_dev == dev) {
      out = std::move(home);
      return 0;
    }
  }
  UniqueFd top;
  if (int err = mount_top(dir_fd, dev, top)) return err;
  const std::string name = ".Trash-" + std::to_string(::geteuid());
  UniqueFd trash;
  if (int err = ensure_dir_at(top.get(), name.c_str(), trash)) return err;
  struct stat st {};
  // Someone else's folder by that name is no Trash of ours.
  if (::fstat(trash.get(), &st) != 0 || st.st_uid != ::geteuid()) return EPERM;
  out = std::move(trash);
  return 0;
}

std::string info_text(const Path& path) {
  // Everything but unreserved ASCII characters and "/" is percent-escaped, so "/w/my file.md"
  // becomes "/w/my%20file.md" and a newline in a name cannot start another line of the record.
  std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(path.c_str(), "/", FALSE), &g_free);
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string("[Trash Info]\nPath=") + escaped.get() + "\nDeletionDate=" + date + "\n";
}

Error trash_error(const std::string& name, int err) {
  return make_error("Unable to trash \"" + name + "\": " + system_error_text(err));
}

}  // namespace

Result<void> move_to_trash_at(int dir_fd, const std::string& name, const Path& path) {
  struct stat st {};
  // A link is examined as itself, so its own device counts and not its target's.
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return trash_error(name, errno);
  UniqueFd trash;
  UniqueFd files;
  UniqueFd info;
  if (int err = open_trash(dir_fd, st.st_dev, trash)) return trash_error(name, err);
  if (int err = ensure_dir_at(trash.get(), "files", files)) return trash_error(name, err);
  if (int err = ensure_dir_at(trash.get(), "info", info)) return trash_error(name, err);

  const std::string text = info_text(path);
  // The names tried for a.md are a.md, a.md.2, a.md.3 and so on up to a.md.9999; after that the
  // answer is EEXIST.
  for (int n = 1; n < 10000; ++n) {
    const std::string trashed = n == 1 ? name : name + "." + std::to_string(n);
    const std::string info_name = trashed + ".trashinfo";
    // The info file claims the name: created exclusively, so two deletions never share one.
    const int fd = ::openat(info.get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return trash_error(name, errno);
    }
    UniqueFd info_fd(fd);
    int err = fsys::write_all(info_fd.get(), text);
    // Closed before the rename, so a write error reported only at close still stops the move.
    if (err == 0) err = info_fd.close();
    // `files` may hold this name without a matching record. The rename then fails with EEXIST
    // instead of replacing that entry, the new record is removed, and the next number is tried.
    if (err == 0 && ::renameat2(dir_fd, name.c_str(), files.get(), trashed.c_str(), RENAME_NOREPLACE) == 0) return {};
    // Saved before unlinkat, which may overwrite errno.
    if (err == 0) err = errno;
    (void)::unlinkat(info.get(), info_name.c_str(), 0);
    if (err != EEXIST) return trash_error(name, err);
  }
  return trash_error(name, EEXIST);
}

}  // namespace ruvo::workspace
