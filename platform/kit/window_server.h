#pragma once
// The window server as Core Graphics shows it: the on-screen windows of every application,
// front to back (CGWindowListCopyWindowInfo with the on-screen-only and no-desktop-elements
// options), each window's number (NSWindow.windowNumber for the program's own), and pictures
// of the screen (CGWindowListCreateImage over the whole desktop).
//
// The simulated Mac lists the program's own shown windows first (front-most first), then the
// windows of the other applications' accessibility trees: the front application's, then the
// others from the last launched. It draws a picture with cairo and pango: each window's frame,
// and its static texts (the program's own windows: the title) at their rectangles.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/accessibility_sim.h"
#include "platform/kit/image.h"
#include "platform/kit/window.h"

namespace platform::window_server {

// One entry of the window list. Bounds are global points from the top-left corner of the
// first screen, y downwards, as kCGWindowBounds gives them.
struct WindowInfo {
  int number = 0;
  int layer = 0;
  pid_t owner_pid = 0;
  std::string owner_name;
  std::string name;  // kCGWindowName: empty without the Screen Recording permission
  ax::Rect bounds;
};

std::vector<WindowInfo> on_screen_windows();
// The number the window server gives one of the program's windows.
int window_number(const Window& window);

// kCGWindowListOptionOnScreenOnly (every window) or kCGWindowListOptionOnScreenBelowWindow
// (the windows below the one numbered `below`), over the union of the screens, one pixel a
// point. None without the Screen Recording permission or when `below` is on no screen.
std::shared_ptr<Image> capture(std::optional<int> below = std::nullopt);

namespace sim {
// The layer of another application's window (0, the normal layer, unless told else).
void set_layer(const std::shared_ptr<ax::sim::Node>& window, int layer);
// The number of another application's window.
int window_number(const std::shared_ptr<ax::sim::Node>& window);
void reset();
}  // namespace sim

}  // namespace platform::window_server
