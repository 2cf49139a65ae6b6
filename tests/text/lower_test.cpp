#include "text/lower.h"

#include <gtest/gtest.h>

namespace ruvo::text {
namespace {

TEST(ToLower, FullUnicodeRootLocale) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"README.md", "readme.md"},
      {"", ""},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                      // Été
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final sigma
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                        // ΣΑ: sigma not final
      {"\xC4\xB0", "i\xCC\x87"},  // İ expands: full mapping, not Turkish rules
      {"I", "i"},                 // root locale: no dotless i
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                                // fullwidth A
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},       // no case: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ruvo::text
