/*
 * Turns a request path into the name of an existing file, relying only on the caller's `exists`
 * test, and picks a media type from a name's ending. The bridge passes the matched path, not the
 * requested one, to the second step, so "about" answered by about.html is sent as text/html.
 */
#include "platform/asset_lookup.h"

#include <array>
#include <utility>

namespace ruvo::platform {

std::optional<AssetMatch> lookup_asset(std::string_view request_path,
                                       const std::function<bool(std::string_view)>& exists) {
  while (request_path.starts_with('/')) request_path.remove_prefix(1);
  const std::string path(request_path.empty() ? "index.html" : request_path);
  // Without the trim, "docs/" would be tried as "docs//index.html".
  std::string trimmed = path;
  while (trimmed.ends_with('/')) trimmed.pop_back();
  // For "docs/" the first candidate is skipped for its final slash, then "docs/.html" and
  // "docs/index.html" are tried.
  for (std::string candidate : {path, path + ".html", trimmed + "/index.html"})
    if (!candidate.empty() && !candidate.ends_with('/') && exists(candidate))
      return AssetMatch{std::move(candidate), false};
  if (exists("index.html")) return AssetMatch{"index.html", true};
  return std::nullopt;
}

std::string fallback_log_line(std::string_view request_path) {
  return "Asset `" + std::string(request_path) + "` not found; fallback to index.html";
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
      {".md", "text/markdown"},
      {".pdf", "application/pdf"},
      {".xml", "application/xml"},
  }};
  // The size test keeps the subtraction from wrapping, which would make substr throw. Case
  // matters: "A.PNG" gets the default type.
  for (const auto& [ext, type] : kTypes)
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
  return "application/octet-stream";
}

}  // namespace ruvo::platform
