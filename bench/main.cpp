// The benchmark program's entry. Benchmarks leave behind what the program itself leaves
// running (a helper's reader thread, a spare chat process, the spell checker's load): the
// program ends as the application does, its report flushed and without destroying the statics
// those threads still use, so that nothing an earlier benchmark started can cut the report
// or change the program's status.
#include <benchmark/benchmark.h>

#include <iostream>

#include "platform/system/process_end.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::cout.flush();
  std::cerr.flush();
  platform::end_process_now(0);
}
