#pragma once
// The filters a page passes to the file pickers: [{"name": "Markdown", "extensions": ["md"]}].

#include <string>
#include <string_view>
#include <vector>

#include "lib/channel.h"
#include "lib/result.h"

namespace ruvo::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // glob patterns, one per extension
};

// Null or absent filters are no filters.
Result<std::vector<FileFilter>> parse_file_filters(const Json* filters);

// "md" as a glob that matches any letter case ("*.[mM][dD]"): files named NOTES.MD are Markdown too.
// "*" matches every file.
std::string extension_glob(std::string_view extension);

}  // namespace ruvo::platform
