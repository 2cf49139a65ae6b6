#pragma once
// Whole-file reads and crash-safe replacement of small state files (settings, window state,
// autostart entry). A replacement is written to a temporary sibling, flushed to disk and renamed
// over the target, so a crash at any moment leaves either the old or the new file, never a
// truncated one.

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace ruvo::platform {

// The file's bytes, or nullopt when it does not exist. Other failures are errors.
Result<std::optional<std::string>> read_file_if_exists(const std::string& path);

// Creates missing parent folders, then replaces `path` with `bytes` atomically.
Result<void> write_file_atomically(const std::string& path, std::string_view bytes);

// Removes `path`; a file that is already gone is not an error.
Result<void> remove_file_if_exists(const std::string& path);

}  // namespace ruvo::platform
