// The key filter's cost for an ordinary key (every key of every application passes through
// it): a letter typed in another application's field, with recorded shortcuts to test against.
#include <benchmark/benchmark.h>

#include "mac/input_sources.h"
#include "mac/key_filter.h"
#include "mac/shortcuts.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"
#include "testing/fixtures/temp_home.h"

namespace {

namespace q = platform::quartz;

void BM_FilterOrdinaryKey(benchmark::State& state) {
  ::testing::TempHome home;
  platform::sim::reset_desktop();
  mac::reset_key_filter();
  mac::reset_shortcuts();
  mac::reset_input_sources();
  pid_t pid = platform::sim::launch({0, "Notes", "com.apple.Notes", "/Applications/Notes.app"});
  platform::workspace::activate(pid);
  // The controller's list of the default recorded shortcuts.
  const core::Combos combos{{"clipboard_key", "combo:786432:9:⌃⌥V"},
                            {"grab_key", "combo:1179648:19:⇧⌘2"},
                            {"chat_key", "combo:1048576:40:⌘K"},
                            {"command:0", "combo:786432:17:⌃⌥T"}};
  mac::set_combo_handler([](const std::string&) {}, [&combos] { return combos; });

  auto event = std::make_shared<q::Event>();
  event->type = q::KeyDown;
  event->keycode = platform::KEY_A;
  event->unicode = u"a";
  for (auto _ : state) {
    auto out = mac::intercept(q::KeyDown, event);
    benchmark::DoNotOptimize(out);
  }
  mac::reset_shortcuts();
}
BENCHMARK(BM_FilterOrdinaryKey)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
