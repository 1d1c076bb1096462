#pragma once
// Where a window steps to: the halves or whole of each display that Control-arrow moves the
// front window between, and whether a window already fills its display. Pure geometry over
// rectangles in global points, origin at the top-left of the first screen, y downwards.
#include <optional>
#include <vector>

namespace core {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// A display at least twice as wide as it is high is halved like a lone display.
inline constexpr double WIDE = 2.0;

// The first display whose box holds the window's centre (left and top edges in, right and
// bottom out); the first display when none does. `displays` must not be empty.
Rect display_of(const std::vector<Rect>& displays, const Rect& window);
// Both sides at least 0.9 of the display's: applications often land a few points short.
bool is_maximized(const Rect& window, const Rect& display);
// The length the two horizontal extents share, 0 when apart.
double _overlap(const Rect& window, const Rect& slot);
// Whether the window sits in the slot: it covers 0.6 of the slot's width, is at most 1.4
// times as wide and at least 0.7 as high.
bool _in(const Rect& window, const Rect& slot);
// Left and right halves, the right one taking the odd point.
std::vector<Rect> _halves(const Rect& display);
// Halves when the display is alone or wide, else the display whole.
std::vector<Rect> _slots(const Rect& display, bool alone);
// The slot a window steps to, -1 left and +1 right; none when there is nowhere further.
// Only horizontal positions count, so displays stacked one above the other are never crossed.
std::optional<Rect> next_slot(std::vector<Rect> displays, const Rect& window, int step);

}  // namespace core
