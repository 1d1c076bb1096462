#pragma once
// The programs built beside the benchmark program, for benchmarks that run them.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

namespace bench {

// <build>/bench/orvessa_bench -> <build>/<relative> ("app/Orvessa"); "" when it is not built.
inline std::string builtProgram(const std::string& relative) {
  std::array<char, 4096> self{};
  ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "";
  auto path = std::filesystem::path(std::string(self.data(), static_cast<std::size_t>(n)))
                  .parent_path()
                  .parent_path() /
              relative;
  return std::filesystem::exists(path) ? path.string() : "";
}

// <build>/bench/orvessa_bench -> <build>/vimbry/vimbry; "" when it is not built.
inline std::string vimbryBinary() { return builtProgram("vimbry/vimbry"); }

}  // namespace bench
