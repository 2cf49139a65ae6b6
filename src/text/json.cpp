#include "text/json.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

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

// Builds the value through the library's own tree builder, refusing to open one container more
// than kMaxJsonDepth deep. The parser itself keeps its state on the heap, but copying or printing a
// value recurses once per level, so an unbounded depth would let one line exhaust the stack.
class DepthLimitedBuilder {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit DepthLimitedBuilder(Json& result) : builder_(result, /*allow_exceptions=*/false) {}

  bool null() { return builder_.null(); }
  bool boolean(bool v) { return builder_.boolean(v); }
  bool number_integer(number_integer_t v) { return builder_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return builder_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return builder_.number_float(v, s); }
  bool string(string_t& v) { return builder_.string(v); }
  bool binary(binary_t& v) { return builder_.binary(v); }
  bool key(string_t& v) { return builder_.key(v); }
  bool start_object(std::size_t n) { return enter() && builder_.start_object(n); }
  bool end_object() { return leave() && builder_.end_object(); }
  bool start_array(std::size_t n) { return enter() && builder_.start_array(n); }
  bool end_array() { return leave() && builder_.end_array(); }

  // Every fault the parser finds arrives here, syntax errors and out-of-range numbers (1e999)
  // alike, as an exception object that is described, never thrown.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& fault) {
    error_ = fault.what();
    return false;
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  bool enter() {
    if (++depth_ <= kMaxJsonDepth) return true;
    error_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }

  Builder builder_;
  std::size_t depth_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

Result<Json> parse_json(std::string_view text) {
  Json result;
  DepthLimitedBuilder builder(result);
  try {
    const bool parsed = Json::sax_parse(text, &builder);
    if (builder.error()) return make_error(*builder.error());
    if (!parsed) return make_error("the text is not JSON");
  } catch (const std::exception& e) {
    // Nothing above throws by design; a library change that starts to must not end the host.
    return make_error(e.what());
  }
  return result;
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
