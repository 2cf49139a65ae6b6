#include "text/utf8.h"

#include <gtest/gtest.h>

namespace ruvo::text {
namespace {

// "\uFFFD" spelled as bytes, to keep the tables readable.
#define R "\xEF\xBF\xBD"

struct Case {
  const char* label;
  std::string in;
  std::string out;
};

// The Unicode standard's own worked examples of maximal subparts (chapter 3, "U+FFFD Substitution
// of Maximal Subparts"), then the boundaries of each row of the well-formed byte table.
const Case kCases[] = {
    {"standard: truncated sequences between letters",
     "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" R R R "b" R "c" R R "d"},
    {"standard: non-shortest forms", "\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", R R R R R R R R "A"},
    {"standard: surrogates", "\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", R R R R R R R R "A"},
    {"standard: beyond U+10FFFF", "\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", R R R R R "A" R R "B"},
    {"standard: truncated", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", R R R R "A"},
    {"empty", "", ""},
    {"ascii", "plain text\n", "plain text\n"},
    {"nul is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"two-byte bounds", "\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},
    {"C1 is never a lead", "\xC1\xBF", R R},
    {"E0 second byte low bound", "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {"ED last before surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"F0 lowest", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    {"F4 highest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"F5 is never a lead", "\xF5\x80\x80\x80", R R R R},
    {"truncated at end of input", "ok\xE2\x82", "ok" R},
    {"lead followed by ascii", "\xE2(", R "("},
    {"fault, one ascii byte, then a valid character", "\xFF" "a\xC3\xA9\xFF", R "a\xC3\xA9" R},
    {"lone continuation after eight ascii bytes", "abcdefgh\x80ij", "abcdefgh" R "ij"},
    {"bom is kept", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
    {"mixed valid multibyte", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
};

TEST(DecodeLossy, ReplacesEachMaximalSubpart) {
  for (const Case& c : kCases) {
    EXPECT_EQ(decode_lossy(std::string_view(c.in)), c.out) << c.label;
    EXPECT_EQ(decode_lossy(std::string(c.in)), c.out) << c.label << " (owned buffer)";
    EXPECT_TRUE(is_valid_utf8(c.out)) << c.label;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.label;
  }
}

TEST(DecodeLossy, ValidPrefixStopsAtFirstFault) {
  EXPECT_EQ(valid_prefix("abc\xC3\xA9\xFFzz"), 5u);
  EXPECT_EQ(valid_prefix(std::string(100, 'x') + "\xC3"), 100u);
  EXPECT_EQ(valid_prefix("\x80"), 0u);
}

TEST(DecodeLossy, LongInputsWithFaultsEverywhere) {
  // Every byte value in every position of a long buffer: the decoder must stay in bounds and
  // always produce valid output, whatever sits at the end of the input.
  std::string in;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) in.push_back(static_cast<char>(b));
  for (std::size_t cut = 0; cut < in.size(); cut += 37) {
    auto out = decode_lossy(std::string_view(in).substr(cut));
    EXPECT_TRUE(is_valid_utf8(out)) << cut;
  }
}

#undef R

}  // namespace
}  // namespace ruvo::text
