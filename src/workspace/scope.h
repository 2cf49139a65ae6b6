#pragma once
// What the UI may touch: the open folder and everything below it, or the one authorized document.
// Every path a workspace command receives passes through here and is used afterwards only in its
// resolved form, so a link anywhere in it cannot lead outside the scope unnoticed.

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "lib/unique_fd.h"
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

// An authorized path pinned for use: a descriptor of the folder it was checked against (the root,
// or the authorized document's own folder) and the path below it. Operations open `rel` beneath
// `base` (workspace/beneath.h), never `path` itself, so the check holds for what they touch.
struct Located {
  Path path;       // the canonical path, for answers and for the scope's bookkeeping
  UniqueFd base;   // the folder the check was made against
  std::string rel; // below `base`; empty for `base` itself
};

// authorize_path, then pinned to its folder. A root or document that can no longer be reached
// without following a link answers "outside".
Result<Located> authorize_located(std::string_view path, const std::optional<Path>& root,
                                  const std::optional<Path>& file);

// The pictures a document opened by itself may show in its preview: files of an image type in the
// document's own folder or below it. This widens reading only; nothing may be written, created or
// moved there, and no other type may be read. A path that resolves out of that folder (a link, or a
// name above it) or to a file of another type answers "outside".
Result<Located> authorize_image_beside(std::string_view path, const Path& file);

// What a read may touch: the scope of authorize_located and, in a session of one document, the
// images beside it (authorize_image_beside). A path allowed by neither gets the scope's own answer.
Result<Located> authorize_read(std::string_view path, const Scope& scope);

// Pins a canonical path inside `root` (or the root itself) to a descriptor of `root`.
Result<Located> locate_in(const Path& root, Path path);

// The error of an operation beneath the scope: "outside" when the path left the folder in the
// meantime, else `code` with the system's text.
Error fail_beneath(std::string_view code, int err);

// The first two checks every path argument gets: absolute, and no ".." component as given.
Result<void> check_path_text(std::string_view path);

// The fully resolved path, or "resolveFailed: " with the system's text.
Result<Path> resolve_fully(const Path& path);

}  // namespace ruvo::workspace
