#pragma once
// JSON in and out without exceptions: hosts read untrusted lines and must survive any of them.

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"

namespace ruvo::text {

using Json = ruvo::Json;

// How deeply arrays and objects may nest in parsed text. Real requests nest a handful of levels.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The parsed value, or the parser's description of the fault: a syntax error, a number out of
// range ("1e999"), or nesting deeper than kMaxJsonDepth. Never throws.
Result<Json> parse_json(std::string_view text);

// Compact serialisation, the same text as the library's compact dump for valid strings. Strings
// holding invalid UTF-8 are decoded lossily (U+FFFD per maximal invalid subpart) instead of throwing.
std::string dump_json(const Json& value);
// The same, appended to `out`.
void append_json(std::string& out, const Json& value);
// One string value as dump_json writes it (quoted, escaped, repaired the same way), for code that
// writes its JSON text directly.
void append_json_string(std::string& out, std::string_view s);

}  // namespace ruvo::text
