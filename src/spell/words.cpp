#include "spell/words.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>

namespace ruvo::spell {
namespace {

constexpr char16_t kRightSingleQuote = u'\u2019';

// Acronyms and shouted words are names more often than mistakes: one capital letter alone ("I",
// "A") is an ordinary word and is checked.
bool all_capitals(const icu::UnicodeString& word) {
  int32_t letters = 0;
  for (int32_t i = 0; i < word.length();) {
    UChar32 c = word.char32At(i);
    i += U16_LENGTH(c);
    if (!u_isalpha(c)) continue;
    if (!u_isupper(c)) return false;
    ++letters;
  }
  return letters > 1;
}

bool has_digit(const icu::UnicodeString& word) {
  for (int32_t i = 0; i < word.length();) {
    UChar32 c = word.char32At(i);
    i += U16_LENGTH(c);
    if (u_isdigit(c)) return true;
  }
  return false;
}

// The break iterator is costly to build and carries no state between texts once reset, so each
// thread keeps one.
icu::BreakIterator* word_breaks() {
  thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return breaks.get();
}

}  // namespace

std::vector<Word> find_words(std::string_view utf8) {
  std::vector<Word> words;
  icu::BreakIterator* breaks = word_breaks();
  if (breaks == nullptr) return words;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  breaks->setText(text);
  int32_t start = breaks->first();
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    const int32_t status = breaks->getRuleStatus();
    if (status < UBRK_WORD_LETTER || status >= UBRK_WORD_LETTER_LIMIT) continue;  // not kana, ideographs or numbers
    icu::UnicodeString word(text, start, end - start);
    if (has_digit(word) || all_capitals(word)) continue;
    word.findAndReplace(icu::UnicodeString(kRightSingleQuote), icu::UnicodeString(u'\''));
    Word found{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), {}};
    word.toUTF8String(found.text);
    UErrorCode script_status = U_ZERO_ERROR;
    found.hangul = uscript_getScript(word.char32At(0), &script_status) == USCRIPT_HANGUL;
    words.push_back(std::move(found));
  }
  return words;
}

}  // namespace ruvo::spell
