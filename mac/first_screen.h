#pragma once
// The first screen (the one with the menu bar) is where AppKit's bottom-left coordinates and
// Accessibility's top-left ones meet: its height turns one's y into the other's.
#include "platform/desktop/screen.h"

namespace mac {

// 0 when there is no screen.
inline double first_screen_height() {
  auto all = platform::screens();
  return all.empty() ? 0 : all.front().height;
}

}  // namespace mac
