// A copied item is hashed three times on each side while the user waits: the fingerprint of a
// 256 MiB file must cost little more than SHA-256 itself over the same bytes held in memory
// (within 1.25 times, compared in the same run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/digest.h"
#include "base/files.h"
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

// The file, written once and kept while the program runs (its page cache warm, as a file
// just planned is).
const fs::path& file() {
  static const fs::path path = [] {
    fs::path dir = base::files::create_private_temp_dir(fs::temp_directory_path(), "fingerprint-");
    fs::path p = dir / "big.bin";
    base::files::write_atomic(p, bytes(), 0600);
    std::atexit([] { fs::remove_all(file().parent_path()); });
    return p;
  }();
  return path;
}

void BM_Sha256InMemory(benchmark::State& state) {
  const std::string& data = bytes();
  for (auto _ : state) benchmark::DoNotOptimize(base::digest::sha256_hex(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SIZE));
}
BENCHMARK(BM_Sha256InMemory)->Unit(benchmark::kMillisecond);

void BM_FingerprintOfAFile(benchmark::State& state) {
  const fs::path& p = file();
  for (auto _ : state) benchmark::DoNotOptimize(memory::file_ops::fingerprint(p));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SIZE));
}
BENCHMARK(BM_FingerprintOfAFile)->Unit(benchmark::kMillisecond);

}  // namespace
