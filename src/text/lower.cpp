#include "text/lower.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "text/ascii.h"

namespace ruvo::text {

std::string to_lower(std::string_view utf8) {
  // Plain ASCII lower-cases the same under full case mapping; skipping ICU keeps sorting large
  // folders of ASCII names cheap.
  bool ascii = true;
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return ascii_lower(utf8);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace ruvo::text
