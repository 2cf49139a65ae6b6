#pragma once
// The words of a text that a dictionary should see. Offsets are UTF-16 code units, the unit the page
// indexes its text in, so a range can be handed to the editor without converting it again.
//
// A word is a run of letters as ICU's word breaks find it: apostrophes inside a word belong to it
// ("don't"), while numbers, words with a digit in them ("mp3", "2nd"), ideographs and kana (which
// have no spaces to break at and no Hunspell dictionary) and all-capital acronyms ("HTML") are
// left out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::spell {

struct Word {
  std::uint32_t start = 0;  // UTF-16 offset of the first code unit
  std::uint32_t end = 0;    // UTF-16 offset one past the last code unit
  std::string text;         // the word in UTF-8, with typographic apostrophes made plain
  bool hangul = false;      // written in Hangul, which only a Korean dictionary can judge
};

// Invalid UTF-8 is read with replacement characters, which are never letters; offsets then count
// those replacements, as the page does for the same bytes.
std::vector<Word> find_words(std::string_view utf8);

}  // namespace ruvo::spell
