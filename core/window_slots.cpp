#include "core/window_slots.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace core {
namespace {

double centre_x(const Rect& r) { return r.x + r.w / 2; }

// More than this many points off in any of the four numbers: the window is not yet its slot.
constexpr double SNAP_POINTS = 2;

bool differs(const Rect& a, const Rect& b) {
  return std::fabs(a.x - b.x) > SNAP_POINTS || std::fabs(a.y - b.y) > SNAP_POINTS ||
         std::fabs(a.w - b.w) > SNAP_POINTS || std::fabs(a.h - b.h) > SNAP_POINTS;
}

}  // namespace

Rect display_of(const std::vector<Rect>& displays, const Rect& window) {
  const double cx = window.x + window.w / 2, cy = window.y + window.h / 2;
  for (const Rect& d : displays)
    if (cx >= d.x && cx < d.x + d.w && cy >= d.y && cy < d.y + d.h) return d;
  return displays.front();
}

bool is_maximized(const Rect& window, const Rect& display) {
  return window.w >= 0.9 * display.w && window.h >= 0.9 * display.h;
}

double _overlap(const Rect& window, const Rect& slot) {
  return std::max(0.0, std::min(window.x + window.w, slot.x + slot.w) - std::max(window.x, slot.x));
}

bool _in(const Rect& window, const Rect& slot) {
  return _overlap(window, slot) >= 0.6 * slot.w && window.w <= 1.4 * slot.w && window.h >= 0.7 * slot.h;
}

std::vector<Rect> _halves(const Rect& display) {
  const double half = std::floor(display.w / 2);
  return {{display.x, display.y, half, display.h}, {display.x + half, display.y, display.w - half, display.h}};
}

std::vector<Rect> _slots(const Rect& display, bool alone) {
  if (alone || display.w >= WIDE * display.h) return _halves(display);
  return {display};
}

std::optional<Rect> next_slot(std::vector<Rect> displays, const Rect& window, int step) {
  if (displays.empty()) return std::nullopt;
  std::sort(displays.begin(), displays.end(), [](const Rect& a, const Rect& b) {
    return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
  });
  const bool alone = displays.size() == 1;
  const std::vector<Rect> own = _slots(display_of(displays, window), alone);
  const Rect here = *std::max_element(own.begin(), own.end(), [&](const Rect& a, const Rect& b) {
    return _overlap(window, a) < _overlap(window, b);  // the first of equal ones stays
  });
  if (!_in(window, here)) return step > 0 ? own.back() : own.front();

  const double x = centre_x(window);
  std::optional<Rect> nearest;
  for (const Rect& display : displays)
    for (const Rect& slot : _slots(display, alone)) {
      const double ahead = (centre_x(slot) - x) * step;
      if (ahead <= slot.w / 4) continue;
      if (!nearest || std::fabs(centre_x(slot) - x) < std::fabs(centre_x(*nearest) - x)) nearest = slot;
    }
  if (nearest) return nearest;
  if (differs(window, here)) return here;
  return std::nullopt;
}

}  // namespace core
