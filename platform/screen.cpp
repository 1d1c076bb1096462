#include "platform/screen.h"

#include <mutex>

#include "platform/quartz_events.h"

namespace platform {
namespace {

std::mutex mu;
std::vector<ScreenFrame> frames{{0, 0, 1440, 900}};
std::vector<ScreenFrame> visible;  // empty: each frame less the menu bar

}  // namespace

std::vector<ScreenFrame> screens() {
  std::lock_guard lock(mu);
  return frames;
}

std::vector<ScreenFrame> visible_frames() {
  std::lock_guard lock(mu);
  if (!visible.empty()) return visible;
  std::vector<ScreenFrame> out = frames;
  if (!out.empty()) out[0].height -= MENU_BAR_HEIGHT;
  return out;
}

Point mouse_location() {
  auto [x, y] = quartz::mouse_location();
  double h = 0;
  {
    std::lock_guard lock(mu);
    if (!frames.empty()) h = frames[0].y + frames[0].height;
  }
  return {x, h - y};
}

namespace sim {
void set_screens(std::vector<ScreenFrame> f, std::vector<ScreenFrame> v) {
  std::lock_guard lock(mu);
  frames = std::move(f);
  visible = std::move(v);
}
}  // namespace sim

}  // namespace platform
