/*
 * Checks how a request path is matched to an embedded file name. lookup_asset asks a
 * caller-supplied exists function about one candidate after another, so a plain set of names
 * stands for the files. The log line and the media types have tests of their own.
 */
#include "platform/asset_lookup.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

struct Case {
  const char* request;
  const char* path;  // nullptr: nothing answers
  bool fell_back;
};

TEST(AssetLookup, TriesPathThenHtmlThenIndexThenFallsBack) {
  // The transparent comparator std::less<> lets contains take a string_view without building a
  // string. Both guide and guide.html are present, so the order of the candidates shows in the
  // result.
  const std::set<std::string, std::less<>> files{"index.html", "main.js",   "about.html", "docs/index.html",
                                                 "guide",      "guide.html", "a b.css"};
  auto exists = [&](std::string_view p) { return files.contains(p); };
  const Case cases[] = {
      {"", "index.html", false},
      {"/", "index.html", false},
      {"/main.js", "main.js", false},
      {"main.js", "main.js", false},
      {"/about", "about.html", false},
      {"/docs", "docs/index.html", false},
      {"/docs/", "docs/index.html", false},
      {"/guide", "guide", false},  // the exact path wins over path + ".html"
      {"/a b.css", "a b.css", false},
      {"/editor", "index.html", true},  // a client-side route
      {"/welcome/deep/link", "index.html", true},
      {"/main.js/", "index.html", true},
      {"/../index.html", "index.html", true},  // never climbs: no such embedded name
  };
  // A trailing slash is not dropped to reach a file: /docs/ finds docs/index.html, but /main.js/
  // does not find main.js and falls back.
  for (const Case& c : cases) {
    auto match = lookup_asset(c.request, exists);
    ASSERT_TRUE(match) << c.request;
    EXPECT_EQ(match->path, c.path) << c.request;
    EXPECT_EQ(match->fell_back, c.fell_back) << c.request;
  }
}

// The fallback is itself looked up, so without index.html a miss gives no match, while an exact
// name still works.
TEST(AssetLookup, NothingWithoutIndex) {
  auto none = [](std::string_view p) { return p == "app.js"; };
  EXPECT_FALSE(lookup_asset("/missing", none));
  EXPECT_EQ(lookup_asset("/app.js", none)->path, "app.js");
}

TEST(AssetLookup, FallbackLogLine) {
  EXPECT_EQ(fallback_log_line("editor/x"), "Asset `editor/x` not found; fallback to index.html");
}

TEST(AssetLookup, MediaTypes) {
  // The last extension decides: archive.tar.gz is judged by gz, which has no entry, and gets the
  // same general type as README, which has no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html"},     {"chunk-AB12.js", "text/javascript"}, {"styles.css", "text/css"},
      {"i18n/en.json", "application/json"}, {"logo.svg", "image/svg+xml"}, {"codicon.ttf", "font/ttf"},
      {"x.woff2", "font/woff2"},       {"README", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"}};
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace ruvo::platform
