// vimbry is started for many single jobs: from process start to its first line of output must
// stay under 8 ms at the median, beside a bare program's start to its first line in the same
// run, and its start must load at most 30 shared libraries. Measured on the built program
// beside this benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/process.h"
#include "vimbry_binary.h"

namespace {

// The shared libraries the dynamic loader maps as the program starts, before its main.
double librariesAtStart(const std::string& binary) {
  base::ProcessOptions options;
  options.argv = {binary};
  options.env_set["LD_TRACE_LOADED_OBJECTS"] = "1";
  const base::ProcessResult listed = base::run_process(options, {}, 10);
  return static_cast<double>(std::count(listed.out.begin(), listed.out.end(), '\n'));
}

void firstLineOf(benchmark::State& state, std::vector<std::string> argv) {
  base::ProcessOptions options;
  options.argv = std::move(argv);
  options.merge_stderr = true;
  for (auto _ : state) {
    try {
      base::Child child(options);
      auto line = child.read_line(5);
      state.PauseTiming();
      if (!line || line->empty()) state.SkipWithError("no output line");
      child.wait(5);
      state.ResumeTiming();
    } catch (const base::ProcessError& e) {
      state.SkipWithError(e.what());  // the program's other benchmarks still run
      return;
    }
  }
}

void firstLine(benchmark::State& state, const std::vector<std::string>& flags) {
  std::string binary = bench::vimbryBinary();
  if (binary.empty()) {
    state.SkipWithError("build the vimbry target first");
    return;
  }
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), flags.begin(), flags.end());
  firstLineOf(state, argv);
  state.counters["libraries_at_start"] = librariesAtStart(binary);
}

// The anchor: a bare program's start to its first line.
void BM_BareProgramStartToFirstLine(benchmark::State& state) { firstLineOf(state, {"/bin/echo", "ready"}); }
BENCHMARK(BM_BareProgramStartToFirstLine)->Unit(benchmark::kMillisecond);

// A run that answers at once (a bad request).
void BM_VimbryStartToFirstLine(benchmark::State& state) { firstLine(state, {"--translate"}); }
BENCHMARK(BM_VimbryStartToFirstLine)->Unit(benchmark::kMillisecond);

// --chat outside the application bundle: the start, the relaunched copy's start, its line.
void BM_VimbryRelaunchedStartToFirstLine(benchmark::State& state) {
  firstLine(state, {"--chat"});
}
BENCHMARK(BM_VimbryRelaunchedStartToFirstLine)->Unit(benchmark::kMillisecond);

}  // namespace
