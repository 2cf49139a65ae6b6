#pragma once
// UTF-8 from the operating system (file contents, names, paths) is taken as it comes: nothing fails
// on invalid bytes. Each maximal subpart of an ill-formed sequence becomes one U+FFFD, the
// replacement practice the Unicode standard recommends, so a truncated multi-byte character costs
// one replacement character and the bytes after it are read afresh.

#include <cstddef>
#include <string>
#include <string_view>

namespace ruvo::text {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the longest prefix of `bytes` that is well-formed UTF-8.
std::size_t valid_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) { return valid_prefix(bytes) == bytes.size(); }

// Valid UTF-8 text with every maximal invalid subpart of `bytes` replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);
// The same, reusing the buffer when it is already valid (the common case for documents).
std::string decode_lossy(std::string&& bytes);

}  // namespace ruvo::text
