// shellHistory reads both history files whole on every call. Over 100,000 lines (about 6 MB,
// a tenth of them secret-looking) it must cost within 5 times reading and splitting the same
// files, measured side by side in one run: without a search, and with a search no line holds,
// which sends every line through the secret pattern and the case-blind comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/text.h"
#include "bench/lasting_home.h"
#include "vimbry/tools/places/shell_history.h"

namespace {

namespace fs = std::filesystem;

// 50,000 timed zsh lines and 50,000 bash lines, every tenth one carrying a credential and
// every hundredth one a deploy.
const fs::path& historyHome() {
  static const bench::LastingHome home("history-bench");
  static const bool written = [] {
    const fs::path& folder = home.path();
    const char* commands[] = {"git commit -am 'Tidy the importer before the release candidate'",
                              "kubectl get pods --namespace staging --output wide | grep api",
                              "docker compose -f services/compose.yaml up --build --detach",
                              "rg --type cpp 'make_shared<.*Tool>' vimbry/tools | head -n 40",
                              "python3 scripts/report.py --from 2026-01-01 --to 2026-03-31 -v"};
    std::string zsh, bash;
    for (int i = 0; i < 50000; ++i) {
      std::string command = i % 10 == 0   ? "curl -H 'Authorization: Bearer abc" + std::to_string(i) + "' https://x"
                            : i % 100 == 1 ? "./deploy.sh production --tag v" + std::to_string(i)
                                           : std::string(commands[i % 5]) + " #" + std::to_string(i);
      zsh += ": " + std::to_string(1700000000 + i) + ":0;" + command + "\n";
      bash += command + " --again\n";
    }
    base::files::write_atomic(folder / ".zsh_history", zsh);
    base::files::write_atomic(folder / ".bash_history", bash);
    return true;
  }();
  (void)written;
  home.enter();
  return home.path();
}

void BM_ShellHistory(benchmark::State& state) {
  historyHome();
  vimbry::places::ShellHistory tool;
  std::optional<std::string> search;
  if (state.range(0) == 1) search = "NOWHERE";
  for (auto _ : state) benchmark::DoNotOptimize(tool.call({{search}}));
}
BENCHMARK(BM_ShellHistory)->Arg(0)->Arg(1)->ArgNames({"search"})->Unit(benchmark::kMillisecond);

// The floor: both files read and cut into lines.
void BM_ShellHistoryFilesReadAndSplit(benchmark::State& state) {
  const fs::path& home = historyHome();
  for (auto _ : state) {
    for (const char* file : {".zsh_history", ".bash_history"})
      benchmark::DoNotOptimize(base::text::split(*base::files::read(home / file), "\n"));
  }
}
BENCHMARK(BM_ShellHistoryFilesReadAndSplit)->Unit(benchmark::kMillisecond);

}  // namespace
