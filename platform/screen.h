#pragma once
// The screens (NSScreen): their frames in AppKit coordinates, origin at the bottom-left corner
// of the first screen (the one with the menu bar), y upwards.
#include <vector>

namespace platform {

struct ScreenFrame {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenFrame&) const = default;
};

// The first screen comes first. The simulated Mac has one 1440 by 900 screen unless told else.
std::vector<ScreenFrame> screens();

namespace sim {
void set_screens(std::vector<ScreenFrame> frames);
}

}  // namespace platform
