// A copied item is hashed three times on each side while the user waits: the fingerprint of a
// 256 MiB file must cost little more than SHA-256 itself over the same bytes held in memory
// (within 1.25 times, compared in the same run).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/digest.h"
#include "base/files.h"
#include "base/temporary_folder.h"
#include "memory/file_ops.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t SIZE = 256u * 1024 * 1024;

const std::string& bytes() {
  static const std::string data = [] {
    std::string out(SIZE, '\0');
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
      const std::uint64_t v = rng();
      std::memcpy(out.data() + i, &v, 8);
    }
    return out;
  }();
  return data;
}

void BM_Sha256InMemory(benchmark::State& state) {
  const std::string& data = bytes();
  for (auto _ : state) benchmark::DoNotOptimize(base::digest::sha256_hex(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SIZE));
}
BENCHMARK(BM_Sha256InMemory)->Unit(benchmark::kMillisecond);

// The file is written before the timing, so its page cache is warm, as a file just planned is;
// its folder goes with the benchmark's run, so that nothing is left for the program's exit.
void BM_FingerprintOfAFile(benchmark::State& state) {
  const base::files::TemporaryFolder dir(fs::temp_directory_path(), "fingerprint-");
  const fs::path p = dir.path() / "big.bin";
  base::files::write_atomic(p, bytes(), 0600);
  for (auto _ : state) benchmark::DoNotOptimize(memory::file_ops::fingerprint(p));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SIZE));
}
BENCHMARK(BM_FingerprintOfAFile)->Unit(benchmark::kMillisecond);

}  // namespace
