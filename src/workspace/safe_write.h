#pragma once
// Saving that never destroys the file on disk: the bytes go to a new sibling that is flushed and
// then renamed over the target, keeping the target's permission bits (and owner where the process
// may set it). A failure at any point leaves the old file as it was. Only when no sibling can be
// made (a folder we may not write to) or the target has several hard links (a rename would split
// them) is the file written in place.

#include <string_view>

#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

// Errors are "writeFailed: " with the system's text.
Result<void> save_document(const Path& path, std::string_view bytes);

}  // namespace ruvo::workspace
