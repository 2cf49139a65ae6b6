/*
 * Checks the text handling behind an update: which version strings parse and how they order, which
 * dates and feed bodies are accepted, which download a feed offers for a target, and how endpoint
 * templates are filled. The tables run many inputs through one function, and where an expected
 * string is null the input must be refused. The feed tests chain the pieces: parse_feed yields a
 * feed holding a parsed Version, and download_for then picks an entry from it.
 */
#include <gtest/gtest.h>

#include "updater/endpoint.h"
#include "updater/feed.h"
#include "updater/version.h"

namespace ruvo::updater {
namespace {

// Lets a test use a version inline. A function that returns a value can't use ASSERT_*, so a
// failed parse is recorded with EXPECT and an empty Version is handed back to let the test run on.
Version v(std::string_view text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? parsed.value() : Version{};
}

TEST(Version, OrdersBySemanticVersionPrecedence) {
  // Each row: a < b.
  const std::pair<const char*, const char*> ascending[] = {
      {"1.4.0", "2.0.0"},
      {"1.9.0", "1.10.0"},          // numeric, not textual
      {"1.0.0-alpha", "1.0.0"},      // a pre-release is below its release
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numeric identifiers below alphanumeric ones
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-rc.1", "1.0.0"},
      {"0.2.0", "0.2.1"},
  };
  for (auto [a, b] : ascending) {
    // Both directions are checked, since a compare that gave a negative number for every unequal
    // pair would pass this line alone.
    EXPECT_TRUE(compare(v(a), v(b)) < 0) << a << " < " << b;
    EXPECT_TRUE(compare(v(b), v(a)) > 0) << b << " > " << a;
  }
  EXPECT_TRUE(compare(v("1.0.0+build.5"), v("1.0.0+other")) == 0);  // build metadata has no say
  // Two leading v letters parse like none. The next line shows that to_string leaves out the v but
  // keeps the pre-release and build parts.
  EXPECT_TRUE(compare(v("vv2.0.0"), v("2.0.0")) == 0);
  EXPECT_EQ(v("v2.0.0-rc.1+exp").to_string(), "2.0.0-rc.1+exp");
}

TEST(Version, RefusesTextThatIsNotAVersion) {
  // Less obvious rows: 01.0.0 and 1.0.0-01 have a leading zero in a numeric part, a..b has an
  // empty identifier, and 99999999999999999999 is above 18446744073709551615, the largest 64-bit
  // unsigned value.
  for (const char* bad : {"", "v", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1..0",
                          "latest", "1.0.0 ", "1.-1.0", "1.0.0-a..b", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(bad).ok()) << '"' << bad << '"';
}

TEST(Feed, AcceptsDatesOnlyInRfc3339Form) {
  // 2024 is a leap year, :60 is a leap second, and a lowercase t or z and a space before the time
  // are accepted too.
  for (const char* good : {"2024-02-29T12:00:00Z", "2023-11-01T08:30:15.123+09:00", "2023-11-01t08:30:15z",
                           "2023-11-01 08:30:15-05:30", "2016-12-31T23:59:60Z"})
    EXPECT_TRUE(is_rfc3339(good)) << good;
  // Here 29 February falls in a common year, hour 24 is out of range, a dot needs digits after it,
  // and +0900 lacks its colon.
  for (const char* bad : {"2023-02-29T12:00:00Z", "2023-13-01T00:00:00Z", "2023-11-01T24:00:00Z",
                          "2023-11-01T08:30:15", "2023-11-01", "2023-11-01T08:30:15.Z",
                          "2023-11-01T08:30:15+0900", "Wed, 01 Nov 2023 08:30:15 GMT", "2023-11-01T08:30:15Zx"})
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
}

TEST(Feed, ParsesMembersAndRefusesInvalidFeeds) {
  struct Case {
    const char* body;
    const char* version;  // null: the feed is invalid
  } cases[] = {
      {R"({"version":"v2.0.0","url":"https://x/a.tgz","signature":"s"})", "2.0.0"},
      {R"({"name":"2.1.0","url":"https://x/a.tgz","signature":"s"})", "2.1.0"},
      {R"({"version":"2.0.0","notes":null,"pub_date":null,"url":"u","signature":"s"})", "2.0.0"},
      {R"({"version":"2.0.0","platforms":{}})", "2.0.0"},  // valid, offers nothing usable
      {"not json", nullptr},
      {R"(["version","2.0.0"])", nullptr},
      {R"({"url":"u","signature":"s"})", nullptr},                       // no version
      {R"({"version":2,"url":"u","signature":"s"})", nullptr},
      {R"({"version":"two","url":"u","signature":"s"})", nullptr},
      {R"({"version":"2.0.0","signature":"s"})", nullptr},               // neither platforms nor url
      {R"({"version":"2.0.0","url":"u"})", nullptr},
      {R"({"version":"2.0.0"})", nullptr},
      {R"({"version":"2.0.0","pub_date":"yesterday","url":"u","signature":"s"})", nullptr},
      {R"({"version":"2.0.0","notes":5,"url":"u","signature":"s"})", nullptr},
      {R"({"version":"2.0.0","platforms":[]})", nullptr},
      {R"({"version":"2.0.0","platforms":{"linux-x86_64":"u"}})", nullptr},
      {R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":1,"signature":"s"}}})", nullptr},
  };
  for (const Case& c : cases) {
    auto feed = parse_feed(c.body);
    if (c.version) {
      ASSERT_TRUE(feed.ok()) << c.body << ": " << feed.error();
      EXPECT_EQ(feed->version.to_string(), c.version);
    } else {
      ASSERT_FALSE(feed.ok()) << c.body;
      // One text covers unreadable JSON, a missing member and a wrong type alike, so a caller
      // can't tell the causes apart by it.
      EXPECT_EQ(feed.error(), "Could not fetch a valid release JSON from the remote");
    }
  }
}

TEST(Feed, ChoosesThePlatformEntryByKindThenArch) {
  const Target with_kind{"linux", "x86_64", "tarball"};
  const Target without_kind{"linux", "x86_64", std::nullopt};
  struct Case {
    const char* platforms;
    const Target& target;
    const char* url;  // null: no usable entry
  } cases[] = {
      {R"({"linux-x86_64-tarball":{"url":"kind","signature":"s"},"linux-x86_64":{"url":"arch","signature":"s"}})", with_kind, "kind"},
      {R"({"linux-x86_64-tarball":{"url":"kind","signature":"s"},"linux-x86_64":{"url":"arch","signature":"s"}})", without_kind, "arch"},
      // An entry lacking a member is passed over for the next key.
      {R"({"linux-x86_64-tarball":{"url":"kind"},"linux-x86_64":{"url":"arch","signature":"s"}})", with_kind, "arch"},
      {R"({"linux-aarch64":{"url":"arm","signature":"s"},"darwin-x86_64":{"url":"mac","signature":"s"}})", with_kind, nullptr},
      {R"({"linux-x86_64":{"signature":"s"}})", without_kind, nullptr},
  };
  for (const Case& c : cases) {
    // Every body also has a complete top-level url and signature, so the null rows prove that
    // these are no fallback once platforms is present.
    auto feed = parse_feed(std::string(R"({"version":"2.0.0","url":"top","signature":"s","platforms":)") +
                           c.platforms + "}");
    ASSERT_TRUE(feed.ok()) << c.platforms;
    auto download = feed->download_for(c.target);
    if (c.url) {
      ASSERT_TRUE(download.ok()) << c.platforms << ": " << download.error();
      EXPECT_EQ(download->url, c.url);
    } else {
      ASSERT_FALSE(download.ok()) << c.platforms;
      EXPECT_NE(download.error().find("linux-x86_64"), std::string::npos) << download.error();
    }
  }
  auto single = parse_feed(R"({"version":"2.0.0","url":"top","signature":"sig"})");
  ASSERT_TRUE(single.ok());
  EXPECT_EQ(single->download_for(with_kind)->url, "top");
  EXPECT_EQ(single->download_for(with_kind)->signature, "sig");
}

TEST(Endpoint, FillsPlainAndEncodedPlaceholders) {
  const EndpointValues values{"0.2.0+dev", "linux", "x86_64", std::nullopt};
  EXPECT_EQ(fill_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", values),
            "https://h/linux/x86_64/0.2.0%2Bdev?k=unknown");
  // Placeholders whose braces arrive percent-encoded are filled too, with the hex digits in upper
  // or lower case.
  EXPECT_EQ(fill_endpoint("https://h/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/{{current_version}}", values),
            "https://h/linux-x86_64/0.2.0%2Bdev");
  // Unknown or half placeholders stay as written.
  EXPECT_EQ(fill_endpoint("https://h/{{os}}/{{arch}/latest.json", values), "https://h/{{os}}/{{arch}/latest.json");
  EXPECT_EQ(fill_endpoint("https://h/{{bundle_type}}", {"1.0.0", "linux", "x86_64", "tarball"}),
            "https://h/tarball");
}

}  // namespace
}  // namespace ruvo::updater
