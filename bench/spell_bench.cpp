// What the spell check of a 2 MiB document costs when only its changed paragraph is checked,
// against checking the whole document, both against the installed English dictionary with
// ranges only (as the editor marks text) and the paragraph once more with suggestions.
#include <benchmark/benchmark.h>

#include <string>

#include "spell/spell_service.h"

namespace {

constexpr std::size_t kDocument = 2 * 1024 * 1024;

// A paragraph of prose with two misspellings, as an edited block of a chapter looks.
const std::string kParagraph =
    "The editor checks the paragraph that changed while the writer types, and the rest of the "
    "chapter keeps the marks it already has. A word that is mispelled gets a squiggle and a few "
    "suggestions, and a word the writer adds to the dictionary is never marked agian.\n\n";

std::string document() {
  std::string text;
  text.reserve(kDocument + kParagraph.size());
  while (text.size() < kDocument) text += kParagraph;
  return text;
}

ruvo::spell::SpellService& service() {
  static ruvo::spell::SpellService spell;
  // The dictionary opens on first use; that is start-up, not the check.
  static const bool warmed = spell.check("warm", "en", false).ok();
  (void)warmed;
  return spell;
}

void check(benchmark::State& state, const std::string& text, bool suggest) {
  auto& spell = service();
  for (auto _ : state) {
    auto found = spell.check(text, "en", suggest);
    if (!found.ok()) {
      state.SkipWithError(found.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(found.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ChangedParagraph(benchmark::State& state) { check(state, kParagraph, false); }
void BM_ChangedParagraphWithSuggestions(benchmark::State& state) { check(state, kParagraph, true); }
void BM_WholeDocument(benchmark::State& state) {
  static const std::string text = document();
  check(state, text, false);
}

BENCHMARK(BM_ChangedParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedParagraphWithSuggestions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
