#pragma once
// Spell checking against the dictionaries Enchant finds on the system (Hunspell's, as the desktop
// installs them), with the user's personal word list that Enchant keeps per language.
//
//   SpellService spell;
//   RUVO_ASSIGN_OR_RETURN(auto misspelled, spell.check("Teh cat", "en", /*suggest=*/true));
//   // misspelled[0]: {start 0, end 3, word "Teh", suggestions {"The", "Tech", ...}}
//
// Safe to call from any thread: the broker has one lock, and each dictionary its own, so checks in
// two languages never wait for each other.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

struct str_enchant_broker;
struct str_enchant_dict;

namespace ruvo::spell {

// Suggestions per misspelled word: the first few are the useful ones, and each costs time.
inline constexpr std::size_t kMaxSuggestions = 5;

struct Misspelling {
  std::uint32_t start = 0;  // UTF-16 offsets into the checked text
  std::uint32_t end = 0;
  std::string word;
  std::vector<std::string> suggestions;  // empty when not asked for, or when the dictionary has none
};

class SpellService {
 public:
  SpellService();
  ~SpellService();
  SpellService(const SpellService&) = delete;
  SpellService& operator=(const SpellService&) = delete;

  // The dictionaries installed, as tags ("en_US", "es_ES", ...), sorted.
  Result<std::vector<std::string>> languages();

  // The misspelled words of `text` in order. `language` is a dictionary tag or a bare language
  // ("en", "es"), which takes that language's main dictionary. No dictionary for it is an error.
  Result<std::vector<Misspelling>> check(std::string_view text, std::string_view language, bool suggest);

  // Adds `word` to the personal word list of `language`, where every later check accepts it.
  Result<void> add_word(std::string_view word, std::string_view language);

 private:
  struct BrokerFree {
    void operator()(str_enchant_broker* broker) const;
  };
  class Dictionary;

  Result<Dictionary*> dictionary(std::string_view language);
  Result<std::vector<std::string>> installed_locked();

  std::mutex mutex_;  // the broker, and the table of dictionaries it has opened
  std::unique_ptr<str_enchant_broker, BrokerFree> broker_;
  std::map<std::string, std::string, std::less<>> resolved_;  // language asked for -> dictionary tag
  std::map<std::string, std::unique_ptr<Dictionary>, std::less<>> dictionaries_;
};

}  // namespace ruvo::spell
