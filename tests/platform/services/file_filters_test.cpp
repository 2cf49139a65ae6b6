/*
 * Checks the path from the page's JSON filters to the glob patterns of a file dialog.
 * extension_glob turns one extension into a pattern, tested here by matching real names, and
 * parse_file_filters applies the same form to whole lists and refuses malformed ones with an
 * error.
 */
#include "platform/services/file_filters.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

// Without flags fnmatch distinguishes letter case, so a match for NOTES.MD has to come from the
// pattern itself.
bool matches(const std::string& glob, const char* name) { return ::fnmatch(glob.c_str(), name, 0) == 0; }

TEST(FileFilters, ExtensionsMatchInAnyLetterCaseAndNothingElse) {
  // The dot is part of the pattern, so the name "md" misses. Brackets in an extension are literal:
  // "a[1]" must not match x.a1. A lone "*" matches names without a dot too.
  struct Case {
    const char* extension;
    std::vector<const char*> match;
    std::vector<const char*> miss;
  } cases[] = {
      {"md", {"a.md", "NOTES.MD", "x.Md", "a.b.md"}, {"a.mdx", "md", "a.m", "amd"}},
      {"tar.gz", {"x.tar.gz", "X.TAR.GZ"}, {"x.tar", "x.gz", "x.tarxgz"}},
      {"c++", {"main.c++"}, {"main.c"}},
      {"a[1]", {"x.a[1]"}, {"x.a1"}},
      {"*", {"anything", "a.md"}, {}},
  };
  for (const auto& c : cases) {
    const std::string glob = extension_glob(c.extension);
    for (const char* name : c.match) EXPECT_TRUE(matches(glob, name)) << c.extension << " " << name << " " << glob;
    for (const char* name : c.miss) EXPECT_FALSE(matches(glob, name)) << c.extension << " " << name << " " << glob;
  }
}

TEST(FileFilters, ParsedFromThePagesForm) {
  // The leading dot of ".markdown" is dropped, so it yields a pattern of the same shape as "md".
  // An empty extension list is valid and leaves patterns empty.
  Json filters = Json::parse(R"([{"name": "Markdown", "extensions": ["md", ".markdown"]},
                                 {"name": "All", "extensions": []}])");
  auto parsed = parse_file_filters(&filters);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].name, "Markdown");
  EXPECT_EQ((*parsed)[0].patterns, (std::vector<std::string>{"*.[mM][dD]", "*.[mM][aA][rR][kK][dD][oO][wW][nN]"}));
  EXPECT_TRUE((*parsed)[1].patterns.empty());

  // A default-constructed Json is null, and it counts as no filters, just like a null pointer.
  Json null;
  EXPECT_TRUE(parse_file_filters(&null)->empty());
  EXPECT_TRUE(parse_file_filters(nullptr)->empty());

  // Refused are an object in place of the list, an entry that is no object, a missing name or
  // extensions, and an extension that is a number or empty.
  for (const char* bad : {R"({"name": "x"})", R"([1])", R"([{"extensions": ["md"]}])", R"([{"name": "x"}])",
                          R"([{"name": "x", "extensions": [3]}])", R"([{"name": "x", "extensions": [""]}])"}) {
    Json json = Json::parse(bad);
    auto result = parse_file_filters(&json);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_TRUE(result.error().starts_with("invalid filters: ")) << result.error();
  }
}

}  // namespace
}  // namespace ruvo::platform
