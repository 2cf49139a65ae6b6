#pragma once
// The user's Trash (the freedesktop.org Trash): entries moved there can be restored by any desktop's
// file manager.
//
// The entry is moved by descriptors, from a folder held open into the Trash folder held open, so
// the move cannot reach anything but the entry the caller pinned, whatever is renamed or swapped
// for a link meanwhile. (Handing GIO the path would let it resolve that path again, after our
// check.) The Trash is the home Trash ($XDG_DATA_HOME/Trash) when the entry is on the same file
// system, else the file system's own $topdir/.Trash-$uid, as the freedesktop.org Trash layout has it.

#include <string>

#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

// Moves the entry `name` of the folder `dir_fd` to the Trash, recording `path` (its canonical path)
// as where it came from. Errors are plain texts ("Unable to trash ...: " and the system's text).
Result<void> move_to_trash_at(int dir_fd, const std::string& name, const Path& path);

}  // namespace ruvo::workspace
