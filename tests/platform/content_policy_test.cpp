#include "platform/content_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ruvo::platform {
namespace {

std::string read(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Browser mode gets the policy only from the page's meta tag, the desktop from the scheme's
// header as well; the two must never drift apart, or one mode loses what the other allows.
TEST(ContentPolicy, ThePageCarriesTheSchemesPolicy) {
  const std::string index = read(RUVO_UI_INDEX);
  ASSERT_FALSE(index.empty());
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(kContentSecurityPolicy) + "\">";
  EXPECT_NE(index.find(meta), std::string::npos);
}

}  // namespace
}  // namespace ruvo::platform
