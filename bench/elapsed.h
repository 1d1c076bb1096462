#pragma once
// The seconds on the steady clock since a moment, for benchmarks that time parts of an
// iteration side by side.
#include <chrono>
#include <utility>

namespace bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds one call of `run` takes.
template <typename Run>
double seconds_of(Run&& run) {
  const auto start = std::chrono::steady_clock::now();
  std::forward<Run>(run)();
  return seconds_since(start);
}

}  // namespace bench
