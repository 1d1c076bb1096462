// The press handler runs inside the system's event tap for every key typed in every
// application: a key reaches the application only after it returns. Timed here for an
// ordinary letter in a field with nothing shown, on a fake back end that records each call
// (so the figure includes the fake's own bookkeeping).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/backend.h"
#include "core/controller.h"
#include "core/key_handler.h"
#include "core/settings.h"
#include "platform/desktop/key_codes.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace {

void BM_PressCharacterKey(benchmark::State& state) {
  testing::TempHome home;
  core::drop_caches();
  auto fake = std::make_shared<testing::FakeBackend>();
  core::set_backend(fake);
  auto control = core::TextControl::create();
  const core::Key keys[] = {
      core::Key::typing("h", platform::KEY_H), core::Key::typing("e", platform::KEY_E),
      core::Key::typing("l", platform::KEY_L), core::Key::typing("o", platform::KEY_O)};
  core::on_press(*control, keys[0]);  // the settings and caches are read once beforehand
  long n = 0;
  for (auto _ : state) {
    core::on_press(*control, keys[n & 3]);
    if (++n % 1024 == 0) {
      state.PauseTiming();
      // What the worker and the word's end would take away meanwhile.
      while (control->task_queue->take(0)) {
      }
      control->typing.with([](core::TypingState& t) { t.word.clear(); });
      fake->forget_calls();
      state.ResumeTiming();
    }
  }
  core::set_backend(nullptr);
  core::drop_caches();
}
BENCHMARK(BM_PressCharacterKey)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
