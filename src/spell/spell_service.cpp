/*
 * Finds misspelled words by splitting text into words and asking an Enchant dictionary about them.
 * Checking and adding both go through dictionary(), which validates the language, resolves it to
 * an installed tag and opens that dictionary on first use. The service lock covers only this
 * lookup; the work on words then runs under the dictionary's own lock. Opened dictionaries stay in
 * the table until the service is destroyed, so the raw pointers handed out remain valid that long.
 */
#include "spell/spell_service.h"

#include <enchant.h>

#include <algorithm>
#include <cctype>

#include "spell/words.h"

namespace ruvo::spell {
namespace {

// A tag as Enchant writes it: language, underscore, region ("en-us" -> "en_US").
std::string normalise_tag(std::string_view tag) {
  std::string out;
  bool region = false;
  for (char c : tag) {
    if (c == '-' || c == '_') {
      region = true;
      out.push_back('_');
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    out.push_back(static_cast<char>(region ? std::toupper(u) : std::tolower(u)));
  }
  return out;
}

bool plausible_tag(std::string_view tag) {
  return !tag.empty() && tag.size() <= 32 &&
         std::all_of(tag.begin(), tag.end(), [](char c) {
           // The cast matters: isalnum is undefined for the negative values that bytes above 0x7F
           // can have as plain char.
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
         });
}

// The installed dictionary to use for `requested`. A full tag must be installed as it is; a bare
// language takes its home region's dictionary (es_ES, de_DE), en_US for English, else the first
// of its regions.
std::string pick_dictionary(const std::vector<std::string>& installed, std::string_view requested) {
  const std::string tag = normalise_tag(requested);
  if (std::find(installed.begin(), installed.end(), tag) != installed.end()) return tag;
  // A full tag never falls back to another region: "en_AU" with only en_US installed gives an
  // empty string, which the caller reports as no dictionary.
  if (tag.find('_') != std::string::npos) return {};
  std::string home = tag + "_";
  for (char c : tag) home.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // Doubling the language works for "es" (es_ES) but would turn "en" into en_EN, hence the
  // exception.
  const std::string preferred = tag == "en" ? "en_US" : home;
  if (std::find(installed.begin(), installed.end(), preferred) != installed.end()) return preferred;
  // The list is sorted, so "en" with only en_AU and en_GB installed takes en_AU. The underscore in
  // the prefix keeps "es" from matching a longer language code such as "est_EE".
  for (const std::string& each : installed)
    if (each.rfind(tag + "_", 0) == 0) return each;
  return {};
}

}  // namespace

// One opened dictionary and the lock that serialises every call into it: a Hunspell dictionary
// keeps state between calls.
class SpellService::Dictionary {
 public:
  // Takes ownership of `dict` but only borrows `broker`, which must still be alive when the
  // destructor frees the handle.
  Dictionary(str_enchant_broker* broker, EnchantDict* dict, std::string tag)
      : broker_(broker), dict_(dict), korean_(tag.rfind("ko", 0) == 0) {}
  ~Dictionary() { enchant_broker_free_dict(broker_, dict_); }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  std::vector<Misspelling> check(std::string_view text, bool suggest) {
    // Splitting needs no dictionary, so it happens before the lock is taken.
    std::vector<Word> words = find_words(text);
    std::vector<Misspelling> found;
    std::lock_guard lock(mutex_);
    for (Word& word : words) {
      if (word.hangul && !korean_) continue;
      if (enchant_dict_check(dict_, word.text.data(), static_cast<ssize_t>(word.text.size())) == 0) continue;
      // The text is moved out of `word` here, so the suggestions below must be asked for with
      // miss.word.
      Misspelling miss{word.start, word.end, std::move(word.text), {}};
      if (suggest) miss.suggestions = suggestions(miss.word);
      found.push_back(std::move(miss));
    }
    return found;
  }

  void add(std::string_view word) {
    std::lock_guard lock(mutex_);
    enchant_dict_add(dict_, word.data(), static_cast<ssize_t>(word.size()));
  }

 private:
  // Called with the lock held.
  std::vector<std::string> suggestions(const std::string& word) {
    std::size_t count = 0;
    // Enchant allocates the list and may return null, with the count left at 0. The strings are
    // copied before the list is freed, and of nine suggestions only the first five are kept.
    char** list = enchant_dict_suggest(dict_, word.data(), static_cast<ssize_t>(word.size()), &count);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count && out.size() < kMaxSuggestions; ++i) out.emplace_back(list[i]);
    if (list != nullptr) enchant_dict_free_string_list(dict_, list);
    return out;
  }

  std::mutex mutex_;
  str_enchant_broker* broker_;
  EnchantDict* dict_;
  bool korean_;
};

void SpellService::BrokerFree::operator()(str_enchant_broker* broker) const { enchant_broker_free(broker); }

// A failed init leaves the broker null; construction still succeeds and the error surfaces on
// first use.
SpellService::SpellService() : broker_(enchant_broker_init()) {}

// The dictionaries go before the broker that opened them (members end in reverse order).
SpellService::~SpellService() = default;

Result<std::vector<std::string>> SpellService::languages() {
  std::lock_guard lock(mutex_);
  return installed_locked();
}

// The caller must hold mutex_, which is not recursive, so this cannot lock it again. With a null
// broker nothing ever enters resolved_, so dictionary() fails here before it would use the broker
// itself.
Result<std::vector<std::string>> SpellService::installed_locked() {
  if (!broker_) return make_error("spell checking is not available");
  std::vector<std::string> tags;
  enchant_broker_list_dicts(
      broker_.get(),
      [](const char* tag, const char*, const char*, const char*, void* data) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
      },
      &tags);
  std::sort(tags.begin(), tags.end());
  // unique drops only neighbouring duplicates, so the sort has to come first.
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  return tags;
}

Result<SpellService::Dictionary*> SpellService::dictionary(std::string_view language) {
  if (!plausible_tag(language)) return make_error("invalid language: \"" + std::string(language) + "\"");
  // Held until return, opening included, so two threads asking for the same new language cannot
  // both open it.
  std::lock_guard lock(mutex_);
  // Listing the installed dictionaries reads folders: a language is resolved once.
  auto known = resolved_.find(language);
  if (known == resolved_.end()) {
    RUVO_ASSIGN_OR_RETURN(const std::vector<std::string> installed, installed_locked());
    const std::string tag = pick_dictionary(installed, language);
    if (tag.empty()) return make_error("no dictionary for language \"" + std::string(language) + "\"");
    // Only successes are remembered, so a language without a dictionary is looked up afresh next
    // time. Keys are the spelling asked for: "en" and "en-us" get an entry each, but both can lead
    // to the one en_US dictionary.
    known = resolved_.emplace(std::string(language), tag).first;
  }
  const std::string& tag = known->second;
  if (auto it = dictionaries_.find(tag); it != dictionaries_.end()) return it->second.get();
  EnchantDict* dict = enchant_broker_request_dict(broker_.get(), tag.c_str());
  if (dict == nullptr) {
    // Read under the same lock as the failed request, so no other call through this service can
    // replace the message in between.
    const char* why = enchant_broker_get_error(broker_.get());
    return make_error("dictionary " + tag + " failed to open" + (why ? std::string(": ") + why : std::string()));
  }
  auto& slot = dictionaries_[tag];
  slot = std::make_unique<Dictionary>(broker_.get(), dict, tag);
  return slot.get();
}

Result<std::vector<Misspelling>> SpellService::check(std::string_view text, std::string_view language, bool suggest) {
  RUVO_ASSIGN_OR_RETURN(Dictionary * dict, dictionary(language));
  return dict->check(text, suggest);
}

Result<void> SpellService::add_word(std::string_view word, std::string_view language) {
  const std::vector<Word> words = find_words(word);
  // "two words" yields two words, "mp3" none, and "(cat" one that starts at 1; all are refused.
  // "cat " passes those tests and is caught by the whitespace search.
  if (words.size() != 1 || words[0].start != 0 || words[0].end == 0 || word.find_first_of(" \t\r\n") != std::string_view::npos)
    return make_error("not one word: \"" + std::string(word) + "\"");
  RUVO_ASSIGN_OR_RETURN(Dictionary * dict, dictionary(language));
  // Stores the form find_words produced, with plain apostrophes, because check() looks words up in
  // that same form.
  dict->add(words[0].text);
  return {};
}

}  // namespace ruvo::spell
