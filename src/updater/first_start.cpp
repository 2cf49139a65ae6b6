/*
 * Keeps the on-disk state that decides whether a freshly installed update stays or the tree before
 * it returns. begin_start reads the start record and either claims it for the calling process,
 * steps aside for a start under way, or swaps the two trees through return_to_previous. undo_start
 * and confirm_started end a claimed start by resetting the record or deleting it. Calls share
 * nothing but these files, so each one reads them afresh, and new record contents go through
 * write_durably.
 */
#include "updater/first_start.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "lib/unique_fd.h"
#include "updater/installation.h"

namespace ruvo::updater {
namespace fs = std::filesystem;
namespace {

// A trailing slash leaves a path without a filename, so the name then comes from one level up:
// `/opt/app` and `/opt/app/` both give `/opt/.app.previous` for the suffix `.previous`.
fs::path sibling(const fs::path& install_dir, std::string_view suffix) {
  const fs::path dir = install_dir.lexically_normal();
  fs::path name = dir.has_filename() ? dir.filename() : dir.parent_path().filename();
  fs::path parent = dir.has_filename() ? dir.parent_path() : dir.parent_path().parent_path();
  return parent / ("." + name.string() + std::string(suffix));
}

Error failed(std::string_view what, int error) {
  return make_error(std::string(what) + ": " + std::strerror(error));
}

// A symbolic link or a file that cannot be opened gives none, while a read error midway returns
// the text so far. The size is tested before each append, so growth stops once 65536 bytes are
// held.
std::optional<std::string> read_small(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0 && text.size() < 65536)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Replaces `file` with `text` durably: a sibling written and synced, then renamed over it.
Result<void> write_durably(const fs::path& file, std::string_view text, std::string_view what) {
  const fs::path temporary = file.string() + ".new";
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return failed(what, errno);
  // A failed write leaves no half-written record beside the real one.
  const auto give_up = [&](int error) {
    ::unlink(temporary.c_str());
    return failed(what, error);
  };
  while (!text.empty()) {
    const ssize_t n = ::write(fd.get(), text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A short write loops with the rest; a write of zero bytes sets no errno, so it is reported as
    // a full disk.
    if (n <= 0) return give_up(n < 0 ? errno : ENOSPC);
    text.remove_prefix(static_cast<size_t>(n));
  }
  // The contents must reach the disk before the rename, or a power loss could leave the real name
  // on an empty file. The folder sync then makes the new name last; if only that fails, the caller
  // gets an error although `file` already holds the new text.
  if (::fsync(fd.get()) != 0) return give_up(errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return give_up(errno);
  return sync_path(file.parent_path());
}

// What the start record says. An unreadable record, or a "1" without a process (written by
// an older program), reads as a start that began and never confirmed.
struct Record {
  bool started = false;
  std::optional<StartId> by;
};

std::optional<Record> read_record(const fs::path& record) {
  UniqueFd fd(::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno == ENOENT ? std::nullopt : std::optional<Record>(Record{true, std::nullopt});
  // The read leaves the last byte zero, so sscanf finds a terminated string.
  char text[64] = {};
  const ssize_t n = ::read(fd.get(), text, sizeof text - 1);
  if (n < 1) return Record{true, std::nullopt};
  if (text[0] == '0') return Record{false, std::nullopt};
  long long pid = 0;
  unsigned long long start = 0;
  // `1 4242 98765` gives process 4242 with start time 98765. A bare `1` matches too few fields and
  // becomes a start without an owner, which begin_start does not take for one under way.
  if (std::sscanf(text, "1 %lld %llu", &pid, &start) == 2 && pid > 0)
    return Record{true, StartId{static_cast<pid_t>(pid), start}};
  return Record{true, std::nullopt};
}

Result<void> write_record(const fs::path& record, std::string_view text) {
  return write_durably(record, text, "could not record the update's first start");
}

std::string started_by(const StartId& start) {
  return "1 " + std::to_string(start.pid) + " " + std::to_string(start.start_time);
}

bool same(const StartId& a, const StartId& b) { return a.pid == b.pid && a.start_time == b.start_time; }

std::optional<unsigned long long> start_time_of(pid_t pid) {
  auto stat = read_small("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so count from the last ')'.
  const auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  std::string field;
  // The first field after the name is number 3, so twenty reads end on field 22, the start time.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Callers can rely on an object with a `versions` array: a missing file, broken JSON or a wrong
// type is replaced by an empty one.
nlohmann::json read_failed(const fs::path& install_dir) {
  auto text = read_small(failed_record(install_dir));
  auto record = text ? nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false) : nlohmann::json();
  if (!record.is_object()) record = nlohmann::json::object();
  if (!record.contains("versions") || !record["versions"].is_array()) record["versions"] = nlohmann::json::array();
  return record;
}

// The failed update's version joins the list, and the notice for the window is set.
Result<void> record_return(const fs::path& install_dir, const ReturnNotice& notice) {
  auto record = read_failed(install_dir);
  auto& versions = record["versions"];
  // A version already listed is not added twice, and an unknown (empty) one stays out of the list,
  // though the notice is still written.
  if (!notice.failed.empty() && std::find(versions.begin(), versions.end(), notice.failed) == versions.end())
    versions.push_back(notice.failed);
  record["notice"] = {{"failed", notice.failed}, {"restored", notice.restored}};
  return write_durably(failed_record(install_dir), record.dump() + "\n", "could not record the failed update");
}

// The counted start never confirmed: the previous tree goes back in place.
Result<void> return_to_previous(const fs::path& install_dir, const fs::path& record, const fs::path& previous) {
  // Both versions are read before the swap, since afterwards each path holds the other tree.
  const ReturnNotice notice{version_record(install_dir).value_or(""), version_record(previous).value_or("")};
  // The exchange is one atomic step, so the installed path never goes missing; a plain rename
  // cannot replace a folder that has files in it.
  if (::renameat2(AT_FDCWD, previous.c_str(), AT_FDCWD, install_dir.c_str(), RENAME_EXCHANGE) != 0)
    return failed("could not return to the previous installation", errno);
  (void)sync_path(install_dir.parent_path());
  (void)::unlink(record.c_str());
  remove_quietly(previous);  // now the update that failed
  return record_return(install_dir, notice);
}

}  // namespace

fs::path previous_tree(const fs::path& install_dir) { return sibling(install_dir, ".previous"); }
fs::path start_record(const fs::path& install_dir) { return sibling(install_dir, ".starts"); }
fs::path failed_record(const fs::path& install_dir) { return sibling(install_dir, ".failed"); }

bool start_pending(const fs::path& install_dir) { return read_record(start_record(install_dir)).has_value(); }

// exec keeps the process id and its start time, so a program run by the launcher gets the same
// identity that the launcher put in the record.
StartId this_start() {
  const pid_t pid = ::getpid();
  return StartId{pid, start_time_of(pid).value_or(0)};
}

// A process gone from /proc has no start time, and a reused id shows a different one; both answer
// false.
bool still_running(const StartId& start) {
  const auto time = start_time_of(start.pid);
  return time && *time == start.start_time;
}

Result<void> sync_path(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd || ::fsync(fd.get()) != 0) return failed("could not sync `" + path.string() + "`", errno);
  return {};
}

Result<void> write_start_record(const fs::path& install_dir) { return write_record(start_record(install_dir), "0"); }

Result<StartKind> begin_start(const fs::path& install_dir, const StartId& self) {
  const fs::path record = start_record(install_dir);
  const auto starts = read_record(record);
  if (!starts) return StartKind::Normal;
  const fs::path previous = previous_tree(install_dir);
  std::error_code ec;
  // symlink_status does not follow links, so a link in place of the previous tree counts as no
  // tree.
  if (!fs::is_directory(fs::symlink_status(previous, ec))) {
    // Nothing to return to: the new tree is all there is, so it stays.
    (void)::unlink(record.c_str());
    return StartKind::Normal;
  }
  if (!starts->started) {
    // The claim is written before the program runs, so a crash later on still shows up as an
    // unconfirmed start.
    RUVO_TRY(write_record(record, started_by(self)));
    return StartKind::Trial;
  }
  // The caller's own id is excluded: a launcher that could not execute the new program calls again
  // from the same process, and its own claim must then lead to the return, not to InProgress.
  if (starts->by && !same(*starts->by, self) && still_running(*starts->by)) return StartKind::InProgress;
  RUVO_TRY(return_to_previous(install_dir, record, previous));
  return StartKind::RolledBack;
}

Result<void> undo_start(const fs::path& install_dir, const StartId& self) {
  const fs::path record = start_record(install_dir);
  const auto starts = read_record(record);
  // Only the process named in the record may reset it. A second launch that hands over and exits
  // would otherwise erase the claim of the start still opening its window.
  if (!starts || !starts->by || !same(*starts->by, self)) return {};
  return write_record(record, "0");
}

Result<void> confirm_started(const fs::path& install_dir) {
  const fs::path record = start_record(install_dir);
  // The record goes first: stopped between the two steps, this leaves a spare tree that
  // begin_start ignores. The other way round, a half-deleted previous tree could be put back. An
  // absent record is fine, so confirming twice does no harm.
  if (::unlink(record.c_str()) != 0 && errno != ENOENT)
    return failed("could not record the update's first start", errno);
  remove_quietly(previous_tree(install_dir));
  return sync_path(install_dir.parent_path());
}

std::vector<std::string> failed_versions(const fs::path& install_dir) {
  std::vector<std::string> out;
  const auto record = read_failed(install_dir);
  // Looking up a missing key in a const JSON object is undefined, so this depends on read_failed
  // having put the array there.
  for (const auto& version : record["versions"])
    if (version.is_string()) out.push_back(version.get<std::string>());
  return out;
}

std::optional<ReturnNotice> take_return_notice(const fs::path& install_dir) {
  auto record = read_failed(install_dir);
  const auto notice = record.find("notice");
  if (notice == record.end() || !notice->is_object()) return std::nullopt;
  const auto text = [&](const char* key) {
    const auto it = notice->find(key);
    return it != notice->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  ReturnNotice out{text("failed"), text("restored")};
  // Erasing invalidates `notice`, so both texts are copied out first. The list of failed versions
  // stays in the record.
  record.erase("notice");
  // Told once: a notice that cannot be cleared is not shown, or it would come back every start.
  if (!write_durably(failed_record(install_dir), record.dump() + "\n", "could not clear the notice").ok())
    return std::nullopt;
  return out;
}

std::optional<fs::path> installed_launcher(const fs::path& install_dir) {
  const fs::path launcher = (install_dir / RUVO_LAUNCHER_FROM_TREE).lexically_normal();
  // lstat does not follow links, which is what tells a launcher file from a link of the same name.
  struct stat seen {};
  if (::lstat(launcher.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) || ::access(launcher.c_str(), X_OK) != 0)
    return std::nullopt;
  return launcher;
}

}  // namespace ruvo::updater
