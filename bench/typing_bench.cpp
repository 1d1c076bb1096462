// The typing engines run on every word the user ends, so they must stay invisible: the word
// lists load at first use, the layout check reads the last 40 characters, and the grammar
// rules read the sentence up to the caret.
#include <benchmark/benchmark.h>

#include "core/grammar.h"
#include "core/layout.h"
#include "core/lexicon.h"
#include "resident_memory.h"

namespace {

// Every delivered list read into a fresh lexicon, as the first word typed after start-up does.
void BM_LoadEveryList(benchmark::State& state) {
  double grown = 0;
  std::size_t words = 0;
  for (auto _ : state) {
    const double before = bench::residentMb();
    core::Lexicon lex(core::Lexicon::delivered());
    words = lex.english().size() + lex.hebrew().size() + lex.ranks().size() + lex.names().size();
    grown = std::max(grown, bench::residentMb() - before);
  }
  state.counters["resident_MB"] = grown;
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_LoadEveryList)->Unit(benchmark::kMillisecond)->Iterations(5);

void warm_lexicon() {
  core::_is_english("warm");
  core::_is_hebrew_word("חם");
  core::_word_rank("warm");
  core::_personal("warm");
}

// A context typed on the right layout: the first word settles it.
void BM_FixTextEnglishContext(benchmark::State& state) {
  warm_lexicon();
  const std::string context = "I think we should meet tomorrow morning ";
  for (auto _ : state) benchmark::DoNotOptimize(core::fix_text(context));
}
BENCHMARK(BM_FixTextEnglishContext)->Unit(benchmark::kMicrosecond);

// Hebrew typed on the English layout: every word is judged and flipped.
void BM_FixTextWrongLayoutContext(benchmark::State& state) {
  warm_lexicon();
  const std::string context = "tbh j,ca aeh bmjr nkt ktgrc v,ka akuo rc ";  // אני חושב שגם מחר
  for (auto _ : state) benchmark::DoNotOptimize(core::fix_text(context));
}
BENCHMARK(BM_FixTextWrongLayoutContext)->Unit(benchmark::kMicrosecond);

// The four rules in the order the spelling autocorrect tries them, over 200 characters.
void BM_GrammarPassSentence(benchmark::State& state) {
  warm_lexicon();
  const std::string sentence =
      "Thanks for the notes. We can meet on the morning of the launch, and I will call in noon "
      "to check that the file is upload and that the team has already review the the latest ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::fix_repeat(sentence));
    benchmark::DoNotOptimize(core::fix_no_need(sentence));
    benchmark::DoNotOptimize(core::fix_prepositions(sentence));
    benchmark::DoNotOptimize(core::fix_participle(sentence));
  }
}
BENCHMARK(BM_GrammarPassSentence)->Unit(benchmark::kMicrosecond);

}  // namespace
