/*
 * Pins down which links count as web links: http, https and mailto, with the scheme's case
 * ignored.
 */
#include "platform/services/web_links.h"

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

TEST(WebLinks, OnlyWebPagesAndMailAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.org/a?b#c", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/", true},
      {"mailto:someone@example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.org", false},
      {"smb://server/share", false},
      {"notes/other.md", false},
      {"http:///etc/passwd", false},
      {"https://", false},
      {"mailto:", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {" https://example.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_web_link(c.url), c.opened) << c.url;
}

}  // namespace
}  // namespace ruvo::platform
