#include "workspace/extensions.h"

#include "text/utf8.h"
#include "workspace/paths.h"

namespace ruvo::workspace {
namespace {

bool equals_ascii_nocase(std::string_view ext, std::string_view lower) {
  if (ext.size() != lower.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool extension_in(std::string_view path, const ExtensionGroup& group) {
  const std::string_view name = paths::file_name(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return false;
  const std::string_view ext = name.substr(dot + 1);
  if (!text::is_valid_utf8(ext)) return false;
  for (std::string_view candidate : group)
    if (equals_ascii_nocase(ext, candidate)) return true;
  return false;
}

}  // namespace ruvo::workspace
