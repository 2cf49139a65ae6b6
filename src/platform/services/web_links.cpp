/*
 * Decides whether an address may be opened, by a byte check followed by a scheme check.
 */
#include "platform/services/web_links.h"

#include <array>

namespace ruvo::platform {
namespace {

// Only `text` is lowered, so `prefix` must already be lower case.
bool starts_with_lower(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_link(std::string_view url) {
  for (const char ch : url) {
    // Where char is signed, UTF-8 bytes would be negative and fail the control-character test
    // without this cast.
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  constexpr std::array<std::string_view, 2> kWeb = {"http://", "https://"};
  for (std::string_view scheme : kWeb) {
    // A host must follow: "http:///etc/passwd" names none.
    if (starts_with_lower(url, scheme)) return url.size() > scheme.size() && url[scheme.size()] != '/';
  }
  // "mailto:" is 7 characters, so a bare scheme is refused.
  return starts_with_lower(url, "mailto:") && url.size() > 7;
}

}  // namespace ruvo::platform
