/*
 * Runs the spell checker against the dictionaries installed on the machine, so English and Spanish
 * ones must be present. The fixture points the personal word lists at a temporary folder before a
 * test makes its first call, and words() reduces a check to the bare misspelled words so that
 * tables can compare whole lists. The tests cover ranges, language tags, errors and added words,
 * and end with one service shared between threads.
 */
#include "spell/spell_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace ruvo::spell {
namespace {

// Enchant keeps the personal word lists under ENCHANT_CONFIG_DIR: each test gets an empty one, so
// a word added here never leaks into the user's lists or into another test.
class SpellServiceTest : public ::testing::Test {
 protected:
  // GoogleTest calls this after the members are constructed, so spell_ already exists when the
  // variable is set. The isolation holds only while the SpellService constructor does not itself
  // settle on a config folder.
  void SetUp() override { ::setenv("ENCHANT_CONFIG_DIR", config_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("ENCHANT_CONFIG_DIR"); }

  // A failed check records a test failure and gives an empty list, so a case that expects no
  // misspellings cannot pass because of an error.
  std::vector<std::string> words(std::string_view text, std::string_view language) {
    auto found = spell_.check(text, language, false);
    EXPECT_TRUE(found.ok()) << found.error();
    std::vector<std::string> out;
    if (found.ok())
      for (const Misspelling& m : found.value()) out.push_back(m.word);
    return out;
  }

  // Declared before spell_ and therefore destroyed after it: the folder outlives the service that
  // uses it.
  testing::TempDir config_;
  SpellService spell_;
};

TEST_F(SpellServiceTest, AMisspelledWordGetsItsRangeAndSuggestions) {
  auto found = spell_.check("The quick brwn fox", "en", true);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_EQ(found->size(), 1u);
  const Misspelling& miss = found->front();
  // "The " takes 4 units and "quick " 6, so the word starts at 10; the end is exclusive, 10 + 4 =
  // 14.
  EXPECT_EQ(miss.start, 10u);
  EXPECT_EQ(miss.end, 14u);
  EXPECT_EQ(miss.word, "brwn");
  EXPECT_LE(miss.suggestions.size(), kMaxSuggestions);
  // Only membership is checked, because the order and the other suggestions depend on the
  // installed dictionary.
  EXPECT_NE(std::find(miss.suggestions.begin(), miss.suggestions.end(), "brown"), miss.suggestions.end());
}

TEST_F(SpellServiceTest, ChecksEachTextInItsLanguage) {
  struct Case {
    const char* text;
    const char* language;
    std::vector<std::string> misspelled;
  };
  // A bare "en" and the lowercase, hyphenated "en-us" must find a dictionary just as "en_US" does.
  // The unaccented "cancion" is wrong in both languages.
  const Case cases[] = {
      {"Correct English text, isn't it?", "en", {}},
      {"Correct English text", "en_US", {}},
      {"Correct English text", "en-us", {}},
      {"La canción está bien escrita", "es", {}},
      {"La cancion esta bien escrita", "es", {"cancion"}},
      {"The cancion is here", "en", {"cancion"}},
      // Scripts a Latin dictionary cannot judge are left alone; the word after them is still found.
      {"日本語の文章と한국어 and wrod", "en", {"wrod"}},
      {"", "en", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.text, c.language), c.misspelled) << c.text << " / " << c.language;
}

TEST_F(SpellServiceTest, RangesAreUtf16OffsetsAfterCjkAndEmoji) {
  // "中文" is 2 units, each emoji 2 (surrogate pairs): "wrold" starts at 2 + 1 + 4 + 1 = 8.
  auto found = spell_.check("中文 🙂🎉 wrold", "en", false);
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().start, 8u);
  EXPECT_EQ(found->front().end, 13u);
  // The third argument was false, so the word is reported without suggestions.
  EXPECT_TRUE(found->front().suggestions.empty());
}

TEST_F(SpellServiceTest, AnUnknownLanguageIsAClearError) {
  struct Case {
    const char* language;
    const char* error;
  };
  // A well-formed tag without a dictionary and a malformed tag give different messages. "en_ZZ"
  // must not fall back to another English dictionary, and check and add_word must agree on the
  // wording.
  const Case cases[] = {
      {"xx", "no dictionary for language \"xx\""},
      {"en_ZZ", "no dictionary for language \"en_ZZ\""},
      {"", "invalid language: \"\""},
      {"../en", "invalid language: \"../en\""},
  };
  for (const Case& c : cases) {
    auto found = spell_.check("text", c.language, false);
    ASSERT_FALSE(found.ok()) << c.language;
    EXPECT_EQ(found.error(), c.error);
    auto added = spell_.add_word("Ruvo", c.language);
    ASSERT_FALSE(added.ok()) << c.language;
    EXPECT_EQ(added.error(), c.error);
  }
}

TEST_F(SpellServiceTest, AnAddedWordIsNoLongerMisspelledAndIsKeptOnDisk) {
  EXPECT_EQ(words("Ruvo opens Markdown", "en"), std::vector<std::string>{"Ruvo"});
  ASSERT_TRUE(spell_.add_word("Ruvo", "en").ok());
  EXPECT_TRUE(words("Ruvo opens Markdown", "en").empty());
  // The personal list is per language, and a fresh service (the next start) reads it back.
  EXPECT_EQ(words("Ruvo", "es"), std::vector<std::string>{"Ruvo"});
  // spell_ is still alive here, so the word must be available without waiting for the first
  // service's destructor.
  SpellService next;
  auto again = next.check("Ruvo", "en", false);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->empty());
}

TEST_F(SpellServiceTest, AddingSomethingOtherThanOneWordIsRefused) {
  for (const char* text : {"", "two words", "a\nb", " lead"}) {
    auto added = spell_.add_word(text, "en");
    EXPECT_FALSE(added.ok()) << text;
  }
}

TEST_F(SpellServiceTest, ListsTheInstalledDictionaries) {
  auto tags = spell_.languages();
  ASSERT_TRUE(tags.ok()) << tags.error();
  EXPECT_TRUE(std::is_sorted(tags->begin(), tags->end()));
  for (const char* tag : {"en_US", "es_ES"})
    EXPECT_NE(std::find(tags->begin(), tags->end(), tag), tags->end()) << tag;
}

// Two threads in the same dictionary and one in another: every answer stays right.
TEST_F(SpellServiceTest, ChecksFromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  // Sized before the threads start; each thread then writes only its own slot, so the counters
  // need no lock.
  std::vector<int> wrong(3, 0);
  struct Work {
    const char* language;
    const char* text;
    const char* misspelled;
  };
  const Work work[] = {{"en", "the wrod is here", "wrod"}, {"en", "a smal house", "smal"}, {"es", "una canción malla escrita ezcrita", "ezcrita"}};
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        auto found = spell_.check(work[t].text, work[t].language, false);
        if (!found.ok() || found->size() != 1 || found->front().word != work[t].misspelled) ++wrong[t];
      }
    });
  // The threads capture locals by reference, so they must end before the counters are read and the
  // locals go away.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace ruvo::spell
