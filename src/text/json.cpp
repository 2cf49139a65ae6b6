#include "text/json.h"

#include <algorithm>
#include <array>

#include "text/utf8.h"

namespace ruvo::text {
namespace {

// Which bytes a JSON string must escape: '"', '\\' and the control characters below 0x20.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

void write_string(std::string& out, std::string_view s) {
  // Text from the disk was decoded before it got here; anything else is repaired the same way,
  // so the output is always valid UTF-8.
  if (!is_valid_utf8(s)) {
    write_string(out, decode_lossy(s));
    return;
  }
  // Room for the whole string up front (quotes and a few escapes included), growing geometrically
  // so that many strings in a row still cost amortised constant time.
  const std::size_t needed = s.size() + s.size() / 16 + 2;
  if (out.capacity() - out.size() < needed) out.reserve(std::max(out.size() + needed, 2 * out.capacity()));
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!kNeedsEscape[c]) continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void write_value(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); return;
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, key);
        out.push_back(':');
        write_value(out, item);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& item : v) {
        if (!first) out.push_back(',');
        first = false;
        write_value(out, item);
      }
      out.push_back(']');
      return;
    }
    default:  // numbers, booleans, null, binary: the library's own forms
      out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
  // The nlohmann parser reports faults by exception only when asked to; the callback-less,
  // non-throwing form loses the reason, so catch the one exception type it raises here instead.
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    return make_error(e.what());
  }
}

// Hand-written because the library's serializer checks UTF-8 byte by byte with a state machine,
// which made a 2 MiB document's answer cost more than reading it; here valid text is scanned once
// and copied in runs.
void append_json(std::string& out, const Json& value) { write_value(out, value); }

void append_json_string(std::string& out, std::string_view s) { write_string(out, s); }

std::string dump_json(const Json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace ruvo::text
