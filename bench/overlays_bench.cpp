// The pop-ups' hide operations with nothing showing: the listener calls all three for every key
// of every application, on its own thread, through the overlays the back end holds.
#include <benchmark/benchmark.h>

#include "mac/overlays_role.h"
#include "ui/overlays.h"

namespace {

void BM_HideSuggestionNothingShown(benchmark::State& state) {
  auto overlays = ui::program_overlays();
  for (auto _ : state) overlays->hide_suggestion();
}
BENCHMARK(BM_HideSuggestionNothingShown);

void BM_HideToolbarNothingShown(benchmark::State& state) {
  auto overlays = ui::program_overlays();
  for (auto _ : state) overlays->hide_toolbar();
}
BENCHMARK(BM_HideToolbarNothingShown);

void BM_HideShortcutsNothingShown(benchmark::State& state) {
  auto overlays = ui::program_overlays();
  for (auto _ : state) overlays->hide_shortcuts();
}
BENCHMARK(BM_HideShortcutsNothingShown);

}  // namespace
