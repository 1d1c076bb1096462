// The clipboard store's costs on hot paths: the snippet triggers read from disk at every word
// the user ends with a space (target: under 200 µs median over 100 rows), and the watcher's
// tick when nothing was copied, twice a second for the whole run (target: under 1 µs).
#include <benchmark/benchmark.h>

#include "base/json.h"
#include "platform/desktop/pasteboard.h"
#include "platform/sim/sim_desktop.h"
#include "testing/fixtures/temp_home.h"
#include "ui/clipboard_store.h"
#include "ui/clipboard_watcher.h"
#include "ui/snippets.h"

namespace {

void BM_SnippetTriggers100Rows(benchmark::State& state) {
  testing::TempHome home;
  base::Json rows = base::Json::array();
  for (int i = 0; i < 100; ++i)
    rows.push_back({{"name", "Snippet " + std::to_string(i)},
                    {"trigger", ";s" + std::to_string(i)},
                    {"text", "Best regards,\nDana Levi — דנה לוי, row " + std::to_string(i)}});
  ui::_save_details(rows);
  for (auto _ : state) benchmark::DoNotOptimize(ui::snippet_triggers());
}
BENCHMARK(BM_SnippetTriggers100Rows)->Unit(benchmark::kMicrosecond);

void BM_WatcherTickUnchanged(benchmark::State& state) {
  testing::TempHome home;
  platform::sim::reset_desktop();
  ui::_forget_watcher();
  platform::pasteboard::set_string("copied once");
  ui::_clip_change = platform::pasteboard::change_count();
  for (auto _ : state) ui::watch_clipboard();
  ui::_forget_watcher();
}
BENCHMARK(BM_WatcherTickUnchanged);

}  // namespace
