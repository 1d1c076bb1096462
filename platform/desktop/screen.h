#pragma once
// The screens (NSScreen): their frames in AppKit coordinates, origin at the bottom-left corner
// of the first screen (the one with the menu bar), y upwards.
#include <string>
#include <vector>

namespace platform {

// NSRect: an origin and a size, y upwards.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
using ScreenFrame = Rect;

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The first screen comes first. The simulated Mac has one 1440 by 900 screen unless told else.
std::vector<ScreenFrame> screens();
// visibleFrame of each screen, in the same order: the frame less the menu bar (on the first
// screen) and the Dock. The simulated Mac has a menu bar of MENU_BAR_HEIGHT and no Dock
// unless told else.
inline constexpr double MENU_BAR_HEIGHT = 24;
std::vector<ScreenFrame> visible_frames();
// NSEvent.mouseLocation: the pointer in AppKit screen coordinates.
Point mouse_location();

// localizedName of each screen, first screen first; main thread only, as AppKit asks. The names
// live in sim_dir()/screens.json ({"names": ["Built-in Display", "Studio"]}) so that every
// process of the simulated Mac sees the same displays; without the file, the built-in display
// names the first screen and "Display <n>" each further one.
std::vector<std::string> screen_names();

namespace sim {
// The screens, and their visible frames (by default each frame less the menu bar).
void set_screens(std::vector<ScreenFrame> frames, std::vector<ScreenFrame> visible = {});
// The displays' names every process sees (an empty list: no screen).
void set_screen_names(const std::vector<std::string>& names);
}

}  // namespace platform
