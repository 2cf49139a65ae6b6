#pragma once
// Opening paths relative to a folder held open, so that nothing swapped in between a check and the
// operation (a folder replaced by a link to elsewhere, say) can take the operation outside it.
//
// The kernel's openat2 with RESOLVE_BENEATH does this in one call: links that stay inside the
// folder are followed, anything that would leave it fails with EXDEV. Where openat2 is missing
// (ENOSYS) the same path is walked one component at a time with O_NOFOLLOW, which refuses every
// link on the way (ELOOP or ENOTDIR); the workspace only ever opens canonical paths, which hold no
// links, so both forms open the same entries.
//
// Calls answer 0 or an errno value, like fsys.

#include <string>
#include <string_view>

#include "lib/unique_fd.h"

namespace ruvo::workspace::beneath {

// True when `err` says that the path led outside the folder (or through a link the walk refuses):
// the operation met something other than what was checked.
inline bool left_folder(int err) { return err == EXDEV || err == ELOOP; }

// Opens `rel` (relative, no ".."; empty or "." is the folder itself) beneath `dir_fd`. O_CLOEXEC is
// always added.
int open(int dir_fd, std::string_view rel, int flags, unsigned mode, UniqueFd& out);

// The component walk alone, also what open() falls back to; public for the tests and the bench.
int open_by_walk(int dir_fd, std::string_view rel, int flags, unsigned mode, UniqueFd& out);

// Opens an absolute canonical path through no link at all (the root folder of the scope, whose
// stored path was canonical when it was chosen).
int open_canonical(const std::string& path, int flags, UniqueFd& out);

// The folder holding `rel` (opened for reading, so it can be listed and synced) and the last
// component. EINVAL when `rel` names the folder itself.
struct Parent {
  UniqueFd dir;
  std::string name;
};
int open_parent(int dir_fd, std::string_view rel, Parent& out);

// Forces the fallback everywhere (tests and the bench compare both forms); not thread-safe to flip
// while operations run.
void force_walk(bool on);

}  // namespace ruvo::workspace::beneath
