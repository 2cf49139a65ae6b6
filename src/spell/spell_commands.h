#pragma once
// spell_check, spell_languages and spell_add_word, answered by the SpellService in managed state.
//
//   spell_check {text, language, suggest?}  -> [{start, end, word, suggestions}]   (UTF-16 offsets)
//   spell_languages                         -> ["en_US", "es_ES", ...]
//   spell_add_word {word, language}         -> null
//
// `suggest` (default true) can be false when only the ranges are wanted: suggestions cost far more
// than the check itself, and a page marking a whole document asks for them one word at a time.

#include "lib/registry.h"

namespace ruvo {

// Fails on the first name that is already registered; hosts stop start-up on it.
Result<void> register_spell_commands(Registry& registry);

}  // namespace ruvo
