/*
 * Compiles queries with Matcher::compile and compares the positions find_all reports with tables
 * of expected ones. Lines count from 1; columns start at 0 and count UTF-16 units, although the
 * text itself is UTF-8.
 */
#include "search/matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo::search {
namespace {

struct Found {
  std::uint32_t line, column, length;
  bool operator==(const Found&) const = default;
};

std::vector<Found> find(const Query& q, std::string_view text) {
  auto m = Matcher::compile(q);
  EXPECT_TRUE(m.ok()) << m.error();
  std::vector<Match> out;
  // The limit of 100 lies far above what the cases expect, so it cuts nothing off.
  m->find_all(text, 100, out);
  std::vector<Found> got;
  for (const Match& x : out) got.push_back({x.line, x.column, x.length});
  return got;
}

// The flags after the pattern are regex, case-sensitive and whole word, in that order. In the
// astral row the emoji fills columns 0 and 1, x is at 2, the accented letter takes 3 and the
// second x is at 4.
TEST(Matcher, FindsWhatEachQueryAsksFor) {
  struct Case {
    const char* name;
    Query query;
    std::string text;
    std::vector<Found> want;
  } cases[] = {
      {"$ before a CRLF line end", {"b$", true, true, false}, "ab\r\nab\n", {{1, 1, 1}, {2, 1, 1}}},
      {"empty matches mark nothing", {"x*", true, true, false}, "ab\nxx\n", {{2, 0, 2}}},
      {"a line break in the pattern never matches", {"a\\nb", true, true, false}, "a\nb\n", {}},
      {"a negated class stops at the line end", {"a[^z]+", true, true, false}, "ab\ncd\n", {{1, 0, 2}}},
      {"adjacent matches, none overlapping", {"aa", false, true, false}, "aaaaa", {{1, 0, 2}, {1, 2, 2}}},
      {"astral characters count two units", {"x", false, true, false}, "\xF0\x9F\x98\x80x\xC3\xA9x", {{1, 2, 1}, {1, 4, 1}}},
      {"Kelvin sign folds to k", {"k", false, false, false}, "\xE2\x84\xAA", {{1, 0, 1}}},
      {"a combining mark is part of the word", {"e", false, true, true}, "e\xCC\x81 e", {{1, 3, 1}}},
      {"a word edge inside the query still counts", {"-x", false, true, true}, "a-x -xy", {{1, 1, 2}}},
      {"whole word regex retries after a rejected match", {"ab", true, true, true}, "abab ab", {{1, 5, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.query, c.text), c.want) << c.name;
}

TEST(Matcher, SaysWhenMoreMatchesWereLeft) {
  auto m = Matcher::compile({"a", false, true, false});
  ASSERT_TRUE(m.ok());
  std::vector<Match> out;
  // Three hits against a limit of 2 return true, while exactly two hits return false below: a full
  // result alone does not mean that more were left.
  EXPECT_TRUE(m->find_all("a a a", 2, out));
  EXPECT_EQ(out.size(), 2u);
  out.clear();
  EXPECT_FALSE(m->find_all("a a", 2, out));
}

TEST(Matcher, RefusesAnEmptyQueryAndABadPattern) {
  EXPECT_EQ(Matcher::compile({"", false, false, false}).error(), "emptyQuery");
  EXPECT_EQ(Matcher::compile({"(?<name", true, false, false}).error(), "invalidPattern: invalid perl operator: (?<");
}

TEST(Utf16Length, CountsSurrogatePairsAsTwo) {
  // The characters take 1, 2, 3 and 4 bytes in UTF-8 but 1 + 1 + 1 + 2 = 5 units in UTF-16.
  EXPECT_EQ(utf16_length("a\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80"), 5u);
}

}  // namespace
}  // namespace ruvo::search
