// vimbry is started for many single jobs: from process start to its first line of output must
// stay well under 10 ms. Measured on the built program beside this benchmark.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/process.h"
#include "vimbry_binary.h"

namespace {

void firstLine(benchmark::State& state, std::vector<std::string> flags) {
  std::string binary = bench::vimbryBinary();
  if (binary.empty()) {
    state.SkipWithError("build the vimbry target first");
    return;
  }
  base::ProcessOptions options;
  options.argv = {binary};
  options.argv.insert(options.argv.end(), flags.begin(), flags.end());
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

// A run that answers at once (a bad request).
void BM_VimbryStartToFirstLine(benchmark::State& state) { firstLine(state, {"--translate"}); }
BENCHMARK(BM_VimbryStartToFirstLine)->Unit(benchmark::kMillisecond);

// --chat outside the application bundle: the start, the relaunched copy's start, its line.
void BM_VimbryRelaunchedStartToFirstLine(benchmark::State& state) {
  firstLine(state, {"--chat"});
}
BENCHMARK(BM_VimbryRelaunchedStartToFirstLine)->Unit(benchmark::kMillisecond);

}  // namespace
