#include "platform/desktop/finder.h"

#include <mutex>

namespace platform::finder {
namespace {

namespace fs = std::filesystem;

std::mutex mu;
std::vector<std::vector<fs::path>> reveals;

}  // namespace

void reveal(const std::vector<fs::path>& paths) {
  std::lock_guard lock(mu);
  reveals.push_back(paths);
}

namespace sim {

std::vector<std::vector<fs::path>> revealed() {
  std::lock_guard lock(mu);
  return reveals;
}

void reset_finder() {
  std::lock_guard lock(mu);
  reveals.clear();
}

}  // namespace sim
}  // namespace platform::finder
