// The chat turn sends the answer so far up to ten times a second, and the window draws it
// whole again each time: the target is under 5 ms (median) for one partial of a
// 4,000-character answer in a conversation of 50 turns, so the main thread stays free.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "platform/kit/app_driver.h"
#include "platform/sim/sim_desktop.h"
#include "ui/chat_window.h"

namespace {

std::string answer(std::size_t size) {
  std::string text = "Here is what I found about **the trip**:\n\n";
  int item = 1;
  while (text.size() < size)
    text += "- Stop " + std::to_string(item++) +
            ": a *short* walk from the station, open until late, with [a map](https://example.com).\n";
  return text.substr(0, size);
}

void BM_ChatPartialAfterFiftyTurns(benchmark::State& state) {
  platform::sim::reset_desktop();
  base::Json history = base::Json::array();
  for (int i = 0; i < 50; ++i)
    history.push_back(base::Json::array({"Question " + std::to_string(i), answer(1000)}));
  const std::string partial = answer(4000);
  platform::sim::on_main([&] {
    auto panel = std::make_shared<ui::ChatPanel>();
    panel->open(history, nullptr, nullptr);
    panel->working(true);
    for (auto _ : state) panel->partial(partial);
    panel->close();
  });
}
BENCHMARK(BM_ChatPartialAfterFiftyTurns)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
