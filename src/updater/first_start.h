#pragma once
// The first start of an updated installation. The installer keeps the previous tree beside the
// new one and writes a start record; each start of the new tree is counted before it runs, and
// the new program confirms once its window shows the page. A start that was counted and never
// confirmed (the program could not be loaded, exited, crashed or hung) sends the next start back
// to the previous tree.
//
// Beside the installed tree `<dir>` (all in the same parent folder):
//   `.<name>.previous`  the tree that ran before the update, kept until the new one has started
//   `.<name>.starts`    the start record: "0" (installed, not started yet) or "1 <pid> <start
//                       time>" (the start of that process began and has not been confirmed)
//   `.<name>.failed`    the updates that never started here, so checks do not offer them again,
//                       and the notice the window shows once after going back
//
//   installer     writes the record "0" after the swap
//   begin_start   record "0": writes "1 <this process>" and answers Trial
//                 record "1" of a process that still runs: that start is under way (a second
//                 launch while the first window opens), so this one counts nothing: InProgress
//                 record "1" otherwise: the counted start never confirmed, so the previous tree
//                 goes back in place, the new one is removed, the failure is recorded, and the
//                 answer is RolledBack
//   undo_start    the counted start ended well without opening a window (--version, or a launch
//                 handed to the running instance): the record goes back to "0"
//   confirm       removes the record and the previous tree: the update is final
//
// The records sit outside the tree, so neither swap carries them along. `bin/ruvo`, the launcher
// that updates never replace, calls begin_start before it runs the program (launcher.h); an
// installation without one (laid out before it existed) has the program call it itself.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace ruvo::updater {

std::filesystem::path previous_tree(const std::filesystem::path& install_dir);
std::filesystem::path start_record(const std::filesystem::path& install_dir);
std::filesystem::path failed_record(const std::filesystem::path& install_dir);

// True while an installed update has not yet been confirmed.
bool start_pending(const std::filesystem::path& install_dir);

// One process, told apart from a later one that reuses its id by the kernel's start time.
struct StartId {
  pid_t pid = 0;
  unsigned long long start_time = 0;  // clock ticks after boot, /proc/<pid>/stat field 22
};
StartId this_start();
bool still_running(const StartId& start);

enum class StartKind {
  Normal,      // no update waiting for its first start
  Trial,       // a counted start of an update: the program confirms once its page shows
  InProgress,  // another start of the update is under way; this one is not counted
  RolledBack,  // the update never started; the previous tree is back and should be run instead
};

Result<StartKind> begin_start(const std::filesystem::path& install_dir, const StartId& self);
Result<void> undo_start(const std::filesystem::path& install_dir, const StartId& self);
Result<void> confirm_started(const std::filesystem::path& install_dir);

// Writes the record "0" durably (the installer, right after the swap).
Result<void> write_start_record(const std::filesystem::path& install_dir);

// What the window says once after going back: the update to `failed` could not start, and
// `restored` runs again. Either version may be empty when its tree had no VERSION record.
struct ReturnNotice {
  std::string failed;
  std::string restored;
};

// The versions that never started in this installation.
std::vector<std::string> failed_versions(const std::filesystem::path& install_dir);
// The notice of the last return, once: it is gone from the record afterwards.
std::optional<ReturnNotice> take_return_notice(const std::filesystem::path& install_dir);

// `bin/ruvo` beside the tree when it is the launcher (a regular file, not the link that older
// installations have); none otherwise.
std::optional<std::filesystem::path> installed_launcher(const std::filesystem::path& install_dir);

// fsync of one file or folder; every failure is returned.
Result<void> sync_path(const std::filesystem::path& path);

}  // namespace ruvo::updater
