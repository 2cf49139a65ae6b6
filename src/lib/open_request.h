#pragma once
// The operating system hands the application URLs to open; they become local paths here.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Converts a URL the way a file URL is converted: it needs a hierarchical path and an empty or
// "localhost" host; the scheme is not examined. Path segments are percent-decoded (the result is
// bytes and may hold invalid UTF-8) and joined with "/". Nothing when the URL does not convert.
std::optional<std::string> file_url_to_path(std::string_view url);

// The paths of one open request, in the order received: each URL converted by file_url_to_path,
// those that do not convert dropped, and each path made text with every ill-formed UTF-8 sequence
// replaced by U+FFFD (text::decode_lossy: the replacement every other name from the system gets,
// so a name shows the same here as in the tree). Both hosts take their open requests through this.
std::vector<std::string> open_request_paths(std::span<const std::string> urls);

}  // namespace ruvo
