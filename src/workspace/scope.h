#pragma once
// What the UI may touch: the open folder and everything below it, or the one authorized document.
// Every path a workspace command receives passes through here and is used afterwards only in its
// resolved form, so a link anywhere in it cannot lead outside the scope unnoticed.

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

// The canonical form of `path`, existing or not. A path that does not exist yet resolves through
// its folder: the resolved folder joined with the last component as given.
Result<Path> resolve_for_check(std::string_view path);

// The canonical path to operate on when `path` lies inside the folder `root` (the root itself
// included) or is the document `file`. Operations that change a folder's contents pass no `file`,
// so a document opened by itself never opens up its neighbours.
Result<Path> authorize_path(std::string_view path, const std::optional<Path>& root,
                            const std::optional<Path>& file);

// The first two checks every path argument gets: absolute, and no ".." component as given.
Result<void> check_path_text(std::string_view path);

// The fully resolved path, or "resolveFailed: " with the system's text.
Result<Path> resolve_fully(const Path& path);

}  // namespace ruvo::workspace
