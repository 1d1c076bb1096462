// The dictation follower's work per line of the recogniser, on a long dictation: the language
// picked, the spoken commands done and the retype planned against what is already typed. It
// must keep pace with speech, a line every few tenths of a second: the target is a median
// under 0.5 ms for a 5,000-character dictation.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "core/layout.h"
#include "memory/dictation.h"

namespace {

// Dictated English of about `size` characters, with a spoken command every sentence or so.
std::string dictated(std::size_t size) {
  const char* sentences[] = {
      "we met the team this morning and went over the plan for next quarter comma ",
      "the budget is tight but the launch date holds new line ",
      "Dana asked whether the new office opens in May question mark ",
      "the designers want two more weeks for the review new paragraph ",
      "everyone agreed to meet again on Thursday at ten ",
  };
  std::string out;
  for (int i = 0; out.size() < size; ++i) out += sentences[i % 5];
  out.resize(size);
  return out;
}

void BM_DictationLine(benchmark::State& state) {
  const std::string said = dictated(static_cast<std::size_t>(state.range(0)));
  // What was typed from the line before: the same words but for the last one, still growing.
  const std::string before = said.substr(0, said.rfind(' '));
  const std::string typed = memory::dictation::voice_commands(before).text;
  const std::string line = base::dump(base::Json{{"he", base::Json::array({"", 0})},
                                                 {"en", base::Json::array({said, 0.8})}});
  for (auto _ : state) {
    auto heard = memory::dictation::hear(line);
    core::RetypePlan plan = core::retype_plan(typed, heard->said.text);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_DictationLine)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
