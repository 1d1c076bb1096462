#pragma once
// How much memory the benchmark process holds, for benchmarks that report what loading costs.
#include <unistd.h>

#include <fstream>

namespace bench {

// The process's resident pages now, in MB.
inline double residentMb() {
  long pages_total = 0, pages_resident = 0;
  std::ifstream("/proc/self/statm") >> pages_total >> pages_resident;
  return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace bench
