/*
 * Keeps the on-disk state that decides whether an updated installation is tried, kept or rolled
 * back. A one-character record and the previous tree, both placed by `sibling`, carry that state
 * from one run to the next. write_start_record arms the record, begin_start advances it or rolls
 * back, and confirm_started clears it.
 */
#include "updater/first_start.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "lib/unique_fd.h"

namespace ruvo::updater {
namespace fs = std::filesystem;
namespace {

// "/opt/app" and "/opt/app/" both give "/opt/.app" plus the suffix: a trailing slash leaves the
// filename empty, so name and parent are taken one level further up.
fs::path sibling(const fs::path& install_dir, std::string_view suffix) {
  const fs::path dir = install_dir.lexically_normal();
  fs::path name = dir.has_filename() ? dir.filename() : dir.parent_path().filename();
  fs::path parent = dir.has_filename() ? dir.parent_path() : dir.parent_path().parent_path();
  return parent / ("." + name.string() + std::string(suffix));
}

Error failed(std::string_view what, int error) {
  return make_error(std::string(what) + ": " + std::strerror(error));
}

// "0", "1", or none when there is no record (an unreadable record reads as "1": roll back).
std::optional<int> read_record(const fs::path& record) {
  UniqueFd fd(::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno == ENOENT ? std::nullopt : std::optional<int>(1);
  char c = 0;
  if (::read(fd.get(), &c, 1) != 1 || c != '0') return 1;
  return 0;
}

// The value is synced under a temporary name before the rename, so a crash cannot leave a
// half-written record under the real name. Syncing the folder then makes the rename itself
// durable.
Result<void> write_record(const fs::path& record, char value) {
  const fs::path temporary = record.string() + ".new";
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return failed("could not record the update's first start", errno);
  if (::write(fd.get(), &value, 1) != 1 || ::fsync(fd.get()) != 0)
    return failed("could not record the update's first start", errno);
  if (::rename(temporary.c_str(), record.c_str()) != 0)
    return failed("could not record the update's first start", errno);
  return sync_path(record.parent_path());
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

fs::path previous_tree(const fs::path& install_dir) { return sibling(install_dir, ".previous"); }
fs::path start_record(const fs::path& install_dir) { return sibling(install_dir, ".starts"); }

// A record of either value counts, so a trial that began but was never confirmed is still pending.
bool start_pending(const fs::path& install_dir) { return read_record(start_record(install_dir)).has_value(); }

Result<void> sync_path(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd || ::fsync(fd.get()) != 0) return failed("could not sync `" + path.string() + "`", errno);
  return {};
}

Result<void> write_start_record(const fs::path& install_dir) {
  return write_record(start_record(install_dir), '0');
}

Result<StartKind> begin_start(const fs::path& install_dir) {
  const fs::path record = start_record(install_dir);
  const auto starts = read_record(record);
  if (!starts) return StartKind::Normal;
  const fs::path previous = previous_tree(install_dir);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(previous, ec))) {
    // Nothing to return to: the new tree is all there is, so it stays.
    (void)::unlink(record.c_str());
    return StartKind::Normal;
  }
  if (*starts == 0) {
    // The "1" must be on disk before the trial runs: if the program then crashes, the next start
    // finds it and rolls back. When it cannot be written, the caller gets the error instead of
    // Trial.
    RUVO_TRY(write_record(record, '1'));
    return StartKind::Trial;
  }
  // The exchange swaps both names in one step, so the installation path is never vacant. If it
  // fails, both trees and the record stay for another attempt at the next start.
  if (::renameat2(AT_FDCWD, previous.c_str(), AT_FDCWD, install_dir.c_str(), RENAME_EXCHANGE) != 0)
    return failed("could not return to the previous installation", errno);
  (void)sync_path(install_dir.parent_path());
  (void)::unlink(record.c_str());
  remove_quietly(previous);  // now the update that failed
  return StartKind::RolledBack;
}

Result<void> confirm_started(const fs::path& install_dir) {
  const fs::path record = start_record(install_dir);
  // The record goes first: if the removal below stops halfway, a later start must not find "1" and
  // restore an incomplete tree. A missing record is accepted, so confirming twice succeeds.
  if (::unlink(record.c_str()) != 0 && errno != ENOENT)
    return failed("could not record the update's first start", errno);
  remove_quietly(previous_tree(install_dir));
  return sync_path(install_dir.parent_path());
}

}  // namespace ruvo::updater
