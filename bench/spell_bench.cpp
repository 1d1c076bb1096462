// The system spell checker's check of a correctly spelled word, through the stand-in.
#include <benchmark/benchmark.h>

#include "platform/spell_checker.h"

namespace {

void BM_SpellCheckRightWord(benchmark::State& state) {
  const std::string word = state.range(0) == 0 ? "hello" : "\u05E9\u05DC\u05D5\u05DD";
  const std::string language = state.range(0) == 0 ? "en" : "he";
  platform::spell::check_spelling(word, 0, language);  // loads the dictionary
  for (auto _ : state) benchmark::DoNotOptimize(platform::spell::check_spelling(word, 0, language));
}
BENCHMARK(BM_SpellCheckRightWord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
