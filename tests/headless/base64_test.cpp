/*
 * Checks base64_encode for inputs that need two, one or no padding signs, and for empty input.
 */
#include "headless/base64.h"

#include <gtest/gtest.h>

namespace ruvo::headless {
namespace {

// The last input states its length of 3, because its leading zero byte would otherwise end the
// string.
TEST(Base64, Rfc4648Vectors) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace ruvo::headless
