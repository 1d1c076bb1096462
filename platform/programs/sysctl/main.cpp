// The `sysctl` program's stand-in, for the one value the program reads:
//   sysctl -n kern.memorystatus_level    the percentage of memory free, a bare number
// taken from this machine's kernel (MemAvailable of MemTotal in /proc/meminfo).
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/system/system_programs.h"

namespace {

// The percentage of memory still available; -1 when the kernel does not say.
long memory_free_percent() {
  std::istringstream meminfo(base::files::read("/proc/meminfo").value_or(""));
  std::string key;
  long long value = 0, total = 0, available = -1;
  std::string unit;
  while (meminfo >> key >> value >> unit) {
    if (key == "MemTotal:") total = value;
    if (key == "MemAvailable:") available = value;
  }
  if (total <= 0 || available < 0) return -1;
  return static_cast<long>(available * 100 / total);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("sysctl", args);
  if (args != std::vector<std::string>{"-n", "kern.memorystatus_level"}) {
    std::fprintf(stderr, "sysctl: unknown oid '%s'\n", args.empty() ? "" : args.back().c_str());
    return 1;
  }
  long level = memory_free_percent();
  if (level < 0) {
    std::fprintf(stderr, "sysctl: kern.memorystatus_level: not available\n");
    return 1;
  }
  std::printf("%ld\n", level);
  return 0;
}
