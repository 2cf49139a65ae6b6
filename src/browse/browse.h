#pragma once
// Plain file-system access outside the workspace scope: the home folder, a one-level listing, and
// reading and writing a text file by any path. Paths are used as given (relative ones against the
// process's working directory); nothing is kept between calls.

#include <string>
#include <string_view>
#include <vector>

#include "lib/channel.h"
#include "lib/result.h"

namespace ruvo::browse {

inline constexpr std::size_t kReadLimit = 2097152;

struct FsEntry {
  std::string name;
  std::string path;
  bool is_dir = false;

  bool operator==(const FsEntry&) const = default;
};

void to_json(Json& out, const FsEntry& entry);

// $HOME, else $USERPROFILE (each taken when set and valid UTF-8, even empty), else "/".
std::string home_dir();

// The entries of `path`, folders first, then by lower-cased name; build and tool folders (.git,
// dist, target, .angular, node_modules) are left out.
Result<std::vector<FsEntry>> list_dir(std::string_view path);

// The text (lossy UTF-8) of a regular file of at most kReadLimit bytes; a pipe, a device or a
// socket is refused without waiting on it.
Result<std::string> read_file(std::string_view path);

// Replaces the file's content, or creates the file; the parent folder must exist. The old content
// stays intact until the new one is complete on disk.
Result<void> write_file(std::string_view path, std::string_view content);

}  // namespace ruvo::browse
