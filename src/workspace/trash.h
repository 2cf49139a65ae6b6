#pragma once
// The user's Trash (the freedesktop.org Trash, through GIO): entries moved there can be restored.

#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

// Moves the file or folder at `path` to the Trash; errors carry GIO's own message.
Result<void> move_to_trash(const Path& path);

}  // namespace ruvo::workspace
