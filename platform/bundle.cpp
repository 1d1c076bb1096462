#include "platform/bundle.h"

#include <unistd.h>

#include <array>
#include <mutex>

namespace platform {
namespace {

std::mutex set_path_mutex;
std::optional<std::string> set_path;

}  // namespace

std::string main_bundle_executable_path() {
  {
    std::lock_guard lock(set_path_mutex);
    if (set_path) return *set_path;
  }
  std::array<char, 4096> buf{};
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace platform

namespace platform::sim {

void set_main_bundle_executable_path(std::optional<std::string> path) {
  std::lock_guard lock(set_path_mutex);
  set_path = std::move(path);
}

}  // namespace platform::sim
