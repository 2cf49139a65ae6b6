#include "text/ascii.h"

#include <gtest/gtest.h>

namespace ruvo::text {
namespace {

TEST(AsciiCase, LowersOnlyAsciiLetters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Adwaita-DARK", "adwaita-dark"},
      {"", ""},
      {"@[`{", "@[`{"},  // the neighbours of A-Z and a-z stay
      {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // Été: UTF-8 bytes pass through untouched
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
}

TEST(AsciiCase, EqualsIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"localhost", "LocalHost", true},
      {"%2e", "%2E", true},
      {"", "", true},
      {"md", "mdx", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are not letters
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: not ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(equals_ignoring_case(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace ruvo::text
