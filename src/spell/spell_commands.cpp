/*
 * Adapts spell checking to the command registry. Each handler reads its arguments by name, calls
 * the service and hands back its result or its error. Only the check builds its JSON by hand; the
 * other two return what the service gives them.
 */
#include "spell/spell_commands.h"

#include "spell/spell_service.h"

namespace ruvo {

using spell::SpellService;

Result<void> register_spell_commands(Registry& registry) {
  // Checks and the dictionary list run beside other commands: a first check loads a dictionary and
  // a long document's first pass takes seconds, and the service locks each dictionary itself.
  RUVO_TRY(registry.add({"spell_check",
                         {{"text", ArgType::String}, {"language", ArgType::String}, {"suggest", ArgType::Bool, true}},
                         with_state<SpellService>([](SpellService& spell, const Args& a) -> Answer {
                           // An omitted "suggest" arrives as an empty optional and counts as true.
                           auto found = spell.check(a.str("text"), a.str("language"), a.opt_bool("suggest").value_or(true));
                           if (!found.ok()) return Answer::error(found.error());
                           // Starting from an explicit array makes a text without mistakes answer
                           // [] rather than null.
                           Json out = Json::array();
                           for (const spell::Misspelling& miss : found.value())
                             out.push_back({{"start", miss.start}, {"end", miss.end}, {"word", miss.word},
                                            {"suggestions", miss.suggestions}});
                           return Answer::value(std::move(out));
                         }),
                         Affinity::AnyThread}));
  RUVO_TRY(registry.add({"spell_languages", {}, with_state<SpellService>([](SpellService& spell, const Args&) {
                           return spell.languages();
                         }),
                         Affinity::AnyThread}));
  // Names no affinity, unlike the two above, and so takes the registry's default.
  RUVO_TRY(registry.add({"spell_add_word", {{"word", ArgType::String}, {"language", ArgType::String}},
                         with_state<SpellService>([](SpellService& spell, const Args& a) {
                           return spell.add_word(a.str("word"), a.str("language"));
                         })}));
  return {};
}

}  // namespace ruvo
