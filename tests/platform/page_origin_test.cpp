/*
 * Checks the origin rules that separate the application's own pages from foreign ones. origin_of
 * reduces a URL to scheme, host and port, PageOrigins compares that result with the origins built
 * by for_app, and classify_foreign decides what becomes of a navigation to some other page.
 */
#include "platform/page_origin.h"

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

TEST(PageOrigin, OriginOf) {
  const std::pair<const char*, const char*> cases[] = {
      {"ruvo://localhost/", "ruvo://localhost"},
      {"ruvo://localhost/editor?x#/y", "ruvo://localhost"},
      {"RUVO://LocalHost", "ruvo://localhost"},
      {"http://localhost:4200/", "http://localhost:4200"},
      {"http://user@localhost:4200/", "http://localhost:4200"},
      {"about:blank", ""},
      {"://x", ""},
      {"file:///etc/passwd", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

// Only the application's pages may reach the bridge: a look-alike host, port or scheme is foreign.
TEST(PageOrigin, OwnPages) {
  const PageOrigins plain = PageOrigins::for_app("");
  const PageOrigins dev = PageOrigins::for_app("http://localhost:4200/");
  EXPECT_TRUE(plain.is_own("ruvo://localhost/index.html"));
  for (const char* foreign : {"ruvo://localhost.evil.com/", "ruvo://evil/", "http://localhost:4200/", "https://localhost/",
                              "file:///home/u/a.html", "about:blank", "ruvo://localhost@evil/"})
    EXPECT_FALSE(plain.is_own(foreign)) << foreign;
  EXPECT_TRUE(dev.is_own("http://localhost:4200/#/welcome"));
  EXPECT_TRUE(dev.is_own("ruvo://localhost/"));
  EXPECT_FALSE(dev.is_own("http://localhost:4201/"));
  EXPECT_FALSE(dev.is_own("https://localhost:4200/"));
  EXPECT_TRUE(dev.contains_origin("http://localhost:4200"));
  EXPECT_FALSE(plain.contains_origin("http://localhost:4200"));
}

TEST(PageOrigin, ForeignNavigations) {
  EXPECT_EQ(classify_foreign("https://example.com/"), ForeignNavigation::OpenInBrowser);
  EXPECT_EQ(classify_foreign("mailto:a@b.c"), ForeignNavigation::OpenInBrowser);
  EXPECT_EQ(classify_foreign("blob:ruvo://localhost/1234"), ForeignNavigation::Allow);
  EXPECT_EQ(classify_foreign("about:blank"), ForeignNavigation::Allow);
  EXPECT_EQ(classify_foreign("file:///etc/passwd"), ForeignNavigation::Refuse);
  EXPECT_EQ(classify_foreign("javascript:alert(1)"), ForeignNavigation::Refuse);
}

}  // namespace
}  // namespace ruvo::platform
