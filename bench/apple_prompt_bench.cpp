// A one-off prompt on the on-device model goes to the kept prompt server so that the model is
// loaded once: through it a prompt must cost under a fifth of the same prompt in a fresh bare
// run of the helper. Both are measured here, in the same run, on the same scripted model; the
// benchmark fails when the server is not five times cheaper.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "agent/apple_helper.h"
#include "base/files.h"
#include "base/json.h"
#include "bench/elapsed.h"
#include "testing/fixtures/temp_home.h"
#include "vimbry_binary.h"

namespace {

constexpr int SERVED = 200;
constexpr int BARE = 20;

void BM_OneOffPromptServedAgainstBareRun(benchmark::State& state) {
  const std::string binary = bench::vimbryBinary();
  if (binary.empty()) {
    state.SkipWithError("build the vimbry target first");
    return;
  }
  testing::TempHome home;
  base::Json turns = base::Json::array();
  for (int i = 0; i < SERVED + BARE + 1; ++i) turns.push_back({{"text", "Their."}});
  base::files::write_atomic(home / "script.json", base::dump({{"turns", turns}}));
  setenv("KELBRIN_FM_SCRIPT", (home / "script.json").c_str(), 1);
  agent::_use_vimbry(binary);
  const std::string prompt = "Which word fits: their or there? Reply with the word only.\n\nthere book";
  agent::apple_ask(prompt);  // the server's start is not the prompt's cost

  double served = 0;
  double bare = 0;
  int served_count = 0;
  int bare_count = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!agent::apple_ask(prompt)) state.SkipWithError("the server was busy");
    const double took = bench::seconds_since(start);
    state.SetIterationTime(took);
    served += took;
    ++served_count;
    if (served_count % (SERVED / BARE) == 0) {
      start = std::chrono::steady_clock::now();
      agent::apple_run({}, prompt, 30);
      bare += bench::seconds_since(start);
      ++bare_count;
    }
  }
  agent::_forget_helpers();
  agent::_use_vimbry({});
  unsetenv("KELBRIN_FM_SCRIPT");
  if (bare_count == 0) return;
  const double served_each = served / served_count;
  const double bare_each = bare / bare_count;
  state.counters["served_ms"] = served_each * 1000;
  state.counters["bare_ms"] = bare_each * 1000;
  state.counters["bare_over_served"] = bare_each / served_each;
  if (served_each * 5 >= bare_each) state.SkipWithError("the kept server is not five times cheaper");
}
BENCHMARK(BM_OneOffPromptServedAgainstBareRun)
    ->Iterations(SERVED)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
