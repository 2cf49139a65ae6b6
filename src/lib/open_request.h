#pragma once
// The operating system hands the application URLs to open; they become local paths here.

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// Converts a URL the way a file URL is converted: it needs a hierarchical path and an empty or
// "localhost" host; the scheme is not examined. Path segments are percent-decoded (the result is
// bytes and may hold invalid UTF-8) and joined with "/". Nothing when the URL does not convert.
std::optional<std::string> file_url_to_path(std::string_view url);

}  // namespace ruvo
