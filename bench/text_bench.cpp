// The text calls the typing core makes on every word typed.
#include <benchmark/benchmark.h>

#include "base/text.h"
#include "sample_texts.h"

namespace {

const std::string kHebrewWord = "הבייתה";
const std::string kEnglishWord = "tomorrow";
using bench::kSentence;

void BM_LengthHebrewWord(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::text::length(kHebrewWord));
}
BENCHMARK(BM_LengthHebrewWord);

void BM_SliceNegativeSentence(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::text::slice(kSentence, -12, -2));
}
BENCHMARK(BM_SliceNegativeSentence);

void BM_LowerEnglishWord(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::text::lower(kEnglishWord));
}
BENCHMARK(BM_LowerEnglishWord);

void BM_CasefoldSentence(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::text::casefold(kSentence));
}
BENCHMARK(BM_CasefoldSentence);

void BM_GraphemeCountSentence(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::text::grapheme_count(kSentence));
}
BENCHMARK(BM_GraphemeCountSentence);

void BM_StripSentence(benchmark::State& state) {
  const std::string padded = "  " + kSentence + " \n";
  for (auto _ : state) benchmark::DoNotOptimize(base::text::strip(padded));
}
BENCHMARK(BM_StripSentence);

void BM_U16ToCpSentence(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::text::u16_to_cp(kSentence, 40));
}
BENCHMARK(BM_U16ToCpSentence);

}  // namespace
