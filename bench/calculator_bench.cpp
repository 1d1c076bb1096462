// The inline calculator answers on the suggestion thread at every "=" typed; it must stay far
// below a typing pause.
#include <benchmark/benchmark.h>

#include "core/calculator.h"

namespace {

void BM_CalculateSum(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(core::calculate(text));
}
BENCHMARK_CAPTURE(BM_CalculateSum, percent, "12.5*4+7%=");
BENCHMARK_CAPTURE(BM_CalculateSum, grouped, "Total: 1,234.50 × 3 - 10%=");
BENCHMARK_CAPTURE(BM_CalculateSum, power, "(2^10+1)/3=");
BENCHMARK_CAPTURE(BM_CalculateSum, after_text, "so that comes to 120×1.17=");

void BM_CalculateConversion(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(core::calculate(text));
}
BENCHMARK_CAPTURE(BM_CalculateConversion, units, "5 miles in km=");
BENCHMARK_CAPTURE(BM_CalculateConversion, hebrew_units, "5 ק\"מ במטרים=");
BENCHMARK_CAPTURE(BM_CalculateConversion, date, "see you next friday=");

}  // namespace
