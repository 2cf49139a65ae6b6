/*
 * Turns a feed address template into the address to request. One left-to-right scan copies the
 * template and, where a known placeholder begins, appends that field's value instead. Values are
 * percent-encoded before the scan, so none can add a separator or a brace to the address.
 */
#include "updater/endpoint.h"

#include <array>
#include <cctype>
#include <utility>

#include "text/ascii.h"

namespace ruvo::updater {
namespace {

std::string percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because std::isalnum is undefined for negative values. '+' (0x2B) becomes kHex[2]
  // and kHex[11], giving "%2B".
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string fill_endpoint(std::string_view address, const EndpointValues& values) {
  const std::array<std::pair<std::string_view, std::string>, 4> fields{{
      {"current_version", percent_encode(values.current_version)},
      {"target", percent_encode(values.target)},
      {"arch", percent_encode(values.arch)},
      {"bundle_type", percent_encode(values.bundle_type.value_or("unknown"))},
  }};
  std::string out;
  std::size_t i = 0;
  while (i < address.size()) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      const std::string plain = "{{" + std::string(name) + "}}";
      const std::string encoded = "%7B%7B" + std::string(name) + "%7D%7D";
      for (const std::string* form : {&plain, &encoded}) {
        std::string_view rest = address.substr(i, form->size());
        // The plain form must match exactly; the encoded form ignores case throughout, the field
        // name included.
        if (text::equals_ignoring_case(rest, *form) && (form == &encoded || rest == *form)) {
          out += value;
          i += form->size();
          replaced = true;
          break;
        }
      }
      if (replaced) break;
    }
    if (!replaced) out += address[i++];
  }
  return out;
}

}  // namespace ruvo::updater
