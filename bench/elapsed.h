#pragma once
// The seconds on the steady clock since a moment, for benchmarks that time parts of an
// iteration side by side.
#include <chrono>

namespace bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
