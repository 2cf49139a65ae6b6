/*
 * Matches the extension of a path's last component against a group, working on the text alone.
 */
#include "workspace/extensions.h"

#include "text/ascii.h"
#include "text/utf8.h"
#include "workspace/paths.h"

namespace ruvo::workspace {

bool extension_in(std::string_view path, std::span<const std::string_view> group) {
  const std::string_view name = paths::file_name(path);
  const std::size_t dot = name.rfind('.');
  // In ".." the last dot is at index 1, which passes the index test, so that name is refused
  // separately.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return false;
  const std::string_view ext = name.substr(dot + 1);
  if (!text::is_valid_utf8(ext)) return false;
  for (std::string_view candidate : group)
    if (text::equals_ignoring_case(ext, candidate)) return true;
  return false;
}

}  // namespace ruvo::workspace
