#pragma once
// Which documents the workspace deals in, by extension.

#include <array>
#include <span>
#include <string_view>

namespace ruvo::workspace {

using ExtensionGroup = std::span<const std::string_view>;

// Opened, read, written, saved and created as text.
inline constexpr std::string_view kTextExtensions[] = {"md", "markdown", "txt", "json", "toml", "yaml", "yml"};
// Opened and read as bytes for the image and PDF viewers.
inline constexpr std::string_view kBinaryExtensions[] = {"png", "jpg", "jpeg", "svg", "gif", "webp", "pdf"};
// The pictures among them: what a document's preview may show from beside it.
inline constexpr std::string_view kImageExtensions[] = {"png", "jpg", "jpeg", "svg", "gif", "webp"};

// The extension is what follows the last "." of the last component. A name that starts with "."
// and has no other "." has none (".md"); "a." has the empty one, which matches nothing. ASCII
// letters compare without case; an extension that is not valid UTF-8 matches nothing.
bool extension_in(std::string_view path, ExtensionGroup group);

// What an HTML export of a document may be saved as.
inline constexpr std::array<std::string_view, 2> kExportExtensions = {"html", "htm"};

inline bool is_listed_type(std::string_view path) {
  return extension_in(path, kTextExtensions) || extension_in(path, kBinaryExtensions);
}

}  // namespace ruvo::workspace
