// A one-line script run confined must cost at most 50 ms more than the same runner started
// unconfined. Both are measured in each iteration, on the script runtime built beside this
// benchmark; the counters give each run's time and the sandbox's extra.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "agent/python_sandbox.h"
#include "base/process.h"
#include "bench/elapsed.h"
#include "core/app_info.h"
#include "testing/fixtures/temp_home_folder.h"

namespace {

namespace fs = std::filesystem;

void BM_PythonConfinedOverUnconfined(benchmark::State& state) {
  const fs::path runtime = core::own_executable().parent_path().parent_path() / "agent" / "script_runtime";
  if (!fs::exists(runtime)) {
    state.SkipWithError("build the script_runtime target first");
    return;
  }
  const testing::TempHome home("python-sandbox-bench");
  agent::use_script_runtime({runtime.string()});
  if (!agent::python_offered()) {
    state.SkipWithError("the sandbox cannot confine scripts here");
  } else {
    const std::string code = "print(1)\n";
    agent::run_python(code, "bench");  // the chat's folder made once, as in a chat
    const fs::path work = fs::canonical(agent::WORK_PATH() / "bench");
    base::ProcessOptions plain;
    plain.argv = {runtime.string(), (work / "main.py").string()};
    plain.clear_env = true;
    plain.env_set = {{"PATH", "/usr/bin:/bin"}, {"HOME", work.string()}, {"TMPDIR", work.string()},
                     {"PYTHONDONTWRITEBYTECODE", "1"}};
    plain.cwd = work.string();
    double confined = 0, unconfined = 0;
    for (auto _ : state) {
      confined += bench::seconds_of([&] { benchmark::DoNotOptimize(agent::run_python(code, "bench")); });
      unconfined += bench::seconds_of([&] { benchmark::DoNotOptimize(base::run_process(plain)); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["confined_ms"] = confined / n * 1000;
    state.counters["unconfined_ms"] = unconfined / n * 1000;
    state.counters["extra_ms"] = (confined - unconfined) / n * 1000;
  }
  agent::use_script_runtime({});
}
BENCHMARK(BM_PythonConfinedOverUnconfined)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
