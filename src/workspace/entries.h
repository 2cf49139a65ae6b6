#pragma once
// Changes to the open folder's contents: create, trash, move and copy. All of them work only
// inside the root folder; a document opened by itself never allows changes beside it. None of them
// replaces what another program made between our check and our act: creation is exclusive and a
// move refuses an existing target.

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "workspace/ruvo_state.h"
#include "workspace/versions.h"

namespace ruvo::workspace {

Result<std::string> create_file(RuvoState& state, std::string_view path);
Result<void> create_dir(RuvoState& state, std::string_view path);
Result<void> delete_entry(RuvoState& state, std::string_view path);
// A `keeper` hears of a move that succeeded, so the moved documents keep their versions.
Result<std::string> move_entry(RuvoState& state, std::string_view from, std::string_view to,
                               VersionKeeper* keeper = nullptr);
Result<void> copy_entry(RuvoState& state, std::string_view from, std::string_view to);

// The largest picture create_image_file writes, decoded.
inline constexpr std::size_t kMaxImageBytes = 64u << 20;

// Writes a new picture from base64 bytes (standard alphabet, padded; nothing else accepted) at
// `path`, which must name an image type and not exist yet. It goes where create_file may create,
// or, when a document is open by itself, in that document's folder or below: a picture pasted into
// such a document lands beside it. The file is created exclusively and synced before the answer;
// a failed write leaves no partial file. Answers the canonical path.
Result<std::string> create_image_file(RuvoState& state, std::string_view path, std::string_view data_base64);

// Copies a file or a folder tree, skipping links; each file is created exclusively. What was copied
// before a failure stays. Errors are "copyFailed: ...".
Result<void> copy_recursive(const Path& source, const Path& target);

}  // namespace ruvo::workspace
