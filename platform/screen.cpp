#include "platform/screen.h"

#include <mutex>

namespace platform {
namespace {

std::mutex mu;
std::vector<ScreenFrame> frames{{0, 0, 1440, 900}};

}  // namespace

std::vector<ScreenFrame> screens() {
  std::lock_guard lock(mu);
  return frames;
}

namespace sim {
void set_screens(std::vector<ScreenFrame> f) {
  std::lock_guard lock(mu);
  frames = std::move(f);
}
}  // namespace sim

}  // namespace platform
