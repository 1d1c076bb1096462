// The pop-ups' hide operations with nothing showing: the listener calls all three for every key
// of every application, on its own thread.
#include <benchmark/benchmark.h>

#include "ui/overlays.h"

namespace {

void BM_HideSuggestionNothingShown(benchmark::State& state) {
  for (auto _ : state) ui::hide_suggestion();
}
BENCHMARK(BM_HideSuggestionNothingShown);

void BM_HideToolbarNothingShown(benchmark::State& state) {
  for (auto _ : state) ui::hide_toolbar();
}
BENCHMARK(BM_HideToolbarNothingShown);

void BM_HideShortcutsNothingShown(benchmark::State& state) {
  for (auto _ : state) ui::hide_shortcuts();
}
BENCHMARK(BM_HideShortcutsNothingShown);

}  // namespace
