#pragma once
// Full Unicode lower-casing (the root locale's rules, context-sensitive final sigma included), used
// wherever names are ordered without regard to letter case.

#include <string>
#include <string_view>

namespace ruvo::text {

// `utf8` must be valid UTF-8 (decode it lossily first). The result may be longer than the input:
// full case mapping can expand a character (U+0130 becomes "i" plus a combining dot).
std::string to_lower(std::string_view utf8);

}  // namespace ruvo::text
