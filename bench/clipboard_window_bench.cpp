// The clipboard window's list, rebuilt from the stores at every letter typed into its search
// (target: under 5 ms median per letter over 200 history clips, 100 snippets, 50 Typed entries
// and the characters). A search runs over all four tabs; the list shows what it gives.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "testing/fixtures/temp_home.h"
#include "ui/clipboard_store.h"
#include "ui/clipboard_window.h"
#include "ui/snippets.h"
#include "ui/typed_store.h"

namespace {

using base::Json;

void BM_ClipWindowSearchPerLetter(benchmark::State& state) {
  testing::TempHome home;
  ui::_forget_clips();
  Json recent = Json::array();
  for (int i = 0; i < 200; ++i)
    recent.push_back({{"text", "Meeting notes " + std::to_string(i) + ": the quarterly plan, שלום, and a link https://example.com/" + std::to_string(i)}});
  ui::_load_clips() = Json{{"pinned", Json::array()}, {"history", recent}};
  Json rows = Json::array();
  for (int i = 0; i < 100; ++i)
    rows.push_back({{"name", "Snippet " + std::to_string(i)}, {"trigger", ";s" + std::to_string(i)},
                    {"text", "Best regards,\nDana Levi, row " + std::to_string(i)}});
  ui::_save_details(rows);
  Json typed = Json::array();
  for (int i = 0; i < 50; ++i)
    typed.push_back({{"app", "Mail"}, {"text", "A long draft about the plan, number " + std::to_string(i)}, {"time", 4e9}});
  ui::_save_typed(typed);
  const std::string word = "plan";
  std::size_t letters = 0;
  for (auto _ : state) {
    const std::string query = word.substr(0, 1 + letters++ % word.size());
    benchmark::DoNotOptimize(ui::_listed(query, 0, std::nullopt));
  }
  ui::_forget_clips();
}
BENCHMARK(BM_ClipWindowSearchPerLetter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
