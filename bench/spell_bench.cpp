// The system spell checker through the stand-in: checking a word, and the spelling engine's
// correction, guesses and completions beside hunspell's own suggestions for the same words.
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/speller.h"
#include "resident_memory.h"

namespace {

namespace spell = platform::spell;

// Common English slips of every kind: swapped, doubled and undoubled letters, vowels, sounds.
const std::vector<std::string> SLIPS = {
    "teh",       "recieve",   "seperate", "definately", "occured",    "untill",    "wierd",
    "beleive",   "goverment", "accomodate", "tommorow", "begining",   "comming",   "acheive",
    "enviroment", "neccessary", "calender", "existance", "publically", "truely"};

platform::NSRange whole(const std::string& word) { return {0, long(base::text::u16_length(word))}; }

// Start-up as the program does it: every dictionary loads on threads of its own, the first
// check answers at once (finding nothing misspelled while hunspell loads), and corrections
// follow once the engine's index is built. A process loads its dictionaries once, so this is
// measured only where no question has loaded them before it: run it alone
// (--benchmark_filter=SpellingStart).
void BM_SpellingStart(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string slip = "teh";
  for (auto _ : state) {
    const auto start = Clock::now();
    spell::load_in_background();
    spell::check_spelling(slip, 0, "en");
    const auto answered = Clock::now();
    if (spell::correction(whole(slip), slip, "en")) {
      state.SkipWithError("the dictionaries were loaded already: run this benchmark alone");
      return;
    }
    while (spell::check_spelling(slip, 0, "en").length == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto checking = Clock::now();
    while (!spell::correction(whole(slip), slip, "en"))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto correcting = Clock::now();
    auto ms = [&](Clock::time_point t) {
      return std::chrono::duration<double, std::milli>(t - start).count();
    };
    state.counters["first_check_ms"] = ms(answered);
    state.counters["checks_from_ms"] = ms(checking);
    state.counters["corrects_from_ms"] = ms(correcting);
  }
}
BENCHMARK(BM_SpellingStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SpellCheckRightWord(benchmark::State& state) {
  const std::string word = state.range(0) == 0 ? "hello" : "\u05E9\u05DC\u05D5\u05DD";
  const std::string language = state.range(0) == 0 ? "en" : "he";
  spell::check_spelling(word, 0, language);  // loads the dictionary
  for (auto _ : state) benchmark::DoNotOptimize(spell::check_spelling(word, 0, language));
}
BENCHMARK(BM_SpellCheckRightWord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the core asks of a misspelled word at its end: the correction, then the guesses. The
// resident counter is the whole process's, with both languages loaded (hunspell included);
// the index counter is both spelling engines' own.
void BM_SpellingCorrectionAndGuesses(benchmark::State& state) {
  const double before = bench::residentMb();
  spell::sim::wait_until_loaded();
  state.counters["resident_MB_loaded"] = bench::residentMb();
  state.counters["resident_MB_added"] = bench::residentMb() - before;
  double index_bytes = 0;
  for (const char* language : {"en", "he"})
    index_bytes += double(spell::sim::speller(language)->index().bytes());
  state.counters["index_MB_both"] = index_bytes / (1024 * 1024);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& word = SLIPS[i++ % SLIPS.size()];
    benchmark::DoNotOptimize(spell::correction(whole(word), word, "en"));
    benchmark::DoNotOptimize(spell::guesses(whole(word), word, "en"));
  }
}
BENCHMARK(BM_SpellingCorrectionAndGuesses)->Unit(benchmark::kMicrosecond);

// hunspell's own suggestions for the same words, the engine's yardstick.
void BM_HunspellSuggestSlips(benchmark::State& state) {
  Hunspell hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hunspell.suggest(SLIPS[i++ % SLIPS.size()]));
}
BENCHMARK(BM_HunspellSuggestSlips)->Unit(benchmark::kMicrosecond);

void BM_SpellingCompletions(benchmark::State& state) {
  const std::vector<std::pair<std::string, std::string>> partials = {
      {"con", "en"}, {"pre", "en"}, {"the", "en"}, {"\u05E9\u05DC\u05D5", "he"}};
  spell::sim::wait_until_loaded();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [partial, language] = partials[i++ % partials.size()];
    benchmark::DoNotOptimize(spell::completions(whole(partial), partial, language));
  }
}
BENCHMARK(BM_SpellingCompletions)->Unit(benchmark::kMicrosecond);

}  // namespace
