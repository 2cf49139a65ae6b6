#pragma once
// Which documents the workspace deals in, by extension.

#include <array>
#include <span>
#include <string_view>

namespace ruvo::workspace {

using ExtensionGroup = std::array<std::string_view, 7>;

// Opened, read, written, saved and created as text.
inline constexpr ExtensionGroup kTextExtensions = {"md", "markdown", "txt", "json", "toml", "yaml", "yml"};
// Opened and read as bytes for the image and PDF viewers.
inline constexpr ExtensionGroup kBinaryExtensions = {"png", "jpg", "jpeg", "svg", "gif", "webp", "pdf"};

// The extension is what follows the last "." of the last component. A name that starts with "."
// and has no other "." has none (".md"); "a." has the empty one, which matches nothing. ASCII
// letters compare without case; an extension that is not valid UTF-8 matches nothing.
bool extension_in(std::string_view path, std::span<const std::string_view> group);

// What an HTML export of a document may be saved as.
inline constexpr std::array<std::string_view, 2> kExportExtensions = {"html", "htm"};

inline bool is_listed_type(std::string_view path) {
  return extension_in(path, kTextExtensions) || extension_in(path, kBinaryExtensions);
}

}  // namespace ruvo::workspace
