// Patterns of the kind the typing core runs on every word typed.
#include <benchmark/benchmark.h>

#include "base/regex.h"
#include "sample_texts.h"

namespace {

using bench::kSentence;

void BM_CompileWordPattern(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::Regex(R"((\S+)\s+(\S+)[.!?]?$)"));
}
BENCHMARK(BM_CompileWordPattern);

void BM_SearchLastTwoWords(benchmark::State& state) {
  static const base::Regex re(R"((\S+)\s+(\S+)[.!?]?$)");
  for (auto _ : state) benchmark::DoNotOptimize(re.search(kSentence));
}
BENCHMARK(BM_SearchLastTwoWords);

void BM_MatchAtStart(benchmark::State& state) {
  static const base::Regex re(R"(\p{Hebrew}+)");
  for (auto _ : state) benchmark::DoNotOptimize(re.match(kSentence));
}
BENCHMARK(BM_MatchAtStart);

void BM_FullmatchWord(benchmark::State& state) {
  static const base::Regex re(R"([\w'-]+)");
  const std::string word = "הבייתה";
  for (auto _ : state) benchmark::DoNotOptimize(re.fullmatch(word));
}
BENCHMARK(BM_FullmatchWord);

void BM_FindAllWords(benchmark::State& state) {
  static const base::Regex re(R"(\w+)");
  for (auto _ : state) benchmark::DoNotOptimize(re.find_all(kSentence));
}
BENCHMARK(BM_FindAllWords);

void BM_SubTemplate(benchmark::State& state) {
  static const base::Regex re(R"((\w+)(,))");
  for (auto _ : state) benchmark::DoNotOptimize(re.sub(kSentence, std::string_view(R"(\2\1)")));
}
BENCHMARK(BM_SubTemplate);

}  // namespace
