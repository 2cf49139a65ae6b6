/*
 * Checks how find_words picks words out of UTF-8 text: which runs of characters count, which are
 * skipped, and where they lie in UTF-16 units. spans() copies the results into a comparable type
 * so that a table row can state the exact list expected.
 */
#include "spell/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo::spell {
namespace {

struct Span {
  std::uint32_t start, end;
  std::string text;
  bool operator==(const Span&) const = default;
};

std::vector<Span> spans(std::string_view text) {
  std::vector<Span> out;
  for (const Word& w : find_words(text)) out.push_back({w.start, w.end, w.text});
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<Span> words;
};

TEST(FindWords, TakesLettersAndInnerApostrophesInUtf16Units) {
  // Ranges are half-open. In "don't 'quote'" the opening quote is unit 6, so the word runs from 7
  // to 12 without either quote. The typographic apostrophe takes three UTF-8 bytes but one unit,
  // so that word still ends at 5.
  const Case cases[] = {
      {"plain words", "two words", {{0, 3, "two"}, {4, 9, "words"}}},
      {"apostrophe inside a word", "don't 'quote'", {{0, 5, "don't"}, {7, 12, "quote"}}},
      {"typographic apostrophe made plain", "don\u2019t", {{0, 5, "don't"}}},
      {"numbers and words with digits left out", "42 mp3 2nd 3.14 ok", {{16, 18, "ok"}}},
      {"acronyms left out, a lone capital kept", "HTML and I", {{5, 8, "and"}, {9, 10, "I"}}},
      // "日本語" is three units, "🙂" two (a surrogate pair): the word after them starts at 6.
      {"offsets count UTF-16 units after CJK and emoji", "日本語🙂 word", {{6, 10, "word"}}},
      {"accented letters are letters", "canción é", {{0, 7, "canción"}, {8, 9, "é"}}},
      {"punctuation and markup are not words", "**bold**, (x)!", {{2, 6, "bold"}, {11, 12, "x"}}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(spans(c.text), c.words) << c.name;
}

TEST(FindWords, MarksHangulSoOnlyAKoreanDictionaryJudgesIt) {
  const std::vector<Word> words = find_words("한국어 text");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_TRUE(words[0].hangul);
  EXPECT_FALSE(words[1].hangul);
  // Three syllables and a space come first, one unit each: 3 + 1 = 4.
  EXPECT_EQ(words[1].start, 4u);
}

TEST(FindWords, InvalidUtf8CountsOneReplacementPerBadByte) {
  // The lone continuation byte reads as one U+FFFD, one UTF-16 unit, as the page decodes it.
  const std::vector<Span> found = spans("\x80 word");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Span{2, 6, "word"}));
}

}  // namespace
}  // namespace ruvo::spell
