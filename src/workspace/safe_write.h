#pragma once
// Saving that never destroys the file on disk: the bytes go to a new sibling with a short name,
// which is flushed and then renamed over the target, and the folder is flushed after the rename.
// The new file keeps the target's owner, permission bits (less setuid and setgid, which a plain
// write drops too), extended attributes, ACLs and security labels. A failure at any point (a full
// disk, a quota, too many open files) leaves the old file as it was and answers the error.
//
// The file is written in place only where a rename cannot give the right result: no sibling can
// ever be made in the folder (we may not write to it, or it is on a read-only mount), the target has
// several hard links (a rename would split them), or it belongs to someone else whose ownership we
// cannot give the new file.
//
// A file the user may not write is never replaced: that answers "Permission denied" as a plain
// write would. Temporary siblings a crash left behind are removed the first time a folder is saved
// into again (only our own names, only ones that are clearly abandoned).

#include <string_view>

#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

// Errors are "writeFailed: " with the system's text. `path` is absolute; its folder is opened as
// it is (the unscoped save of a file chosen by the user).
Result<void> save_document(const Path& path, std::string_view bytes);

// The same save of the entry `name` in the folder `dir_fd` (opened for reading: the folder is
// synced through it). Nothing outside that folder is touched, whatever links appear meanwhile.
Result<void> save_document_at(int dir_fd, const std::string& name, std::string_view bytes);

// The temporary siblings' names start with this; exposed for the tests.
inline constexpr std::string_view kTempPrefix = ".ruvo-save-";
// Leftovers younger than this may still belong to a save in progress in another process.
inline constexpr int kStaleTempSeconds = 600;

}  // namespace ruvo::workspace
