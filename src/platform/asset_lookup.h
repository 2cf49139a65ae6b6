#pragma once
// Which embedded file answers a request for the UI, and with which media type.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo::platform {

struct AssetMatch {
  std::string path;          // the embedded file's path, relative, without a leading '/'
  bool fell_back = false;    // true when nothing matched and index.html answers instead
};

// Tries, in order: the path; the path + ".html"; the path + "/index.html"; then "index.html"
// itself. `request_path` is the decoded path of the address (leading '/' optional, no query); an
// empty path means "index.html". Nothing when not even index.html exists.
std::optional<AssetMatch> lookup_asset(std::string_view request_path,
                                       const std::function<bool(std::string_view)>& exists);

// Printed when the lookup falls back to index.html.
std::string fallback_log_line(std::string_view request_path);

// By extension; "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view path);

}  // namespace ruvo::platform
