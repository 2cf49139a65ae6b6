#pragma once
// Letter case of ASCII only, for names that protocols define as case-insensitive ASCII (URL schemes
// and hosts, file extensions, accelerator keys, theme names). Every byte outside A-Z is kept as it
// is, so UTF-8 passes through unchanged; Unicode case folding is text::to_lower (lower.h).

#include <string>
#include <string_view>

namespace ruvo::text {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text);

// True when `a` and `b` differ at most in the case of ASCII letters.
bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace ruvo::text
