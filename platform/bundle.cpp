#include "platform/bundle.h"

#include <unistd.h>

#include <array>

namespace platform {

std::string main_bundle_executable_path() {
  std::array<char, 4096> buf{};
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace platform
