#include "mac/window_moves.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "mac/ax.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"

namespace mac {
namespace {

namespace ax = platform::ax;

// Applications often land a window a few points from the frame asked for.
constexpr double LANDED_POINTS = 2;
constexpr int PLACE_ATTEMPTS = 2;

// Windows this program maximized and has not put back, with their frames before; main thread
// only. Entries of windows closed meanwhile stay.
std::vector<std::pair<ax::Element, core::Rect>>& unmaximized() {
  static auto* list = new std::vector<std::pair<ax::Element, core::Rect>>;
  return *list;
}

std::optional<core::Rect> frame_of(const ax::Element& window) {
  auto position = _ax_pair(window, "AXPosition", PairKind::point);
  auto size = _ax_pair(window, "AXSize", PairKind::size);
  if (!position || !size) return std::nullopt;
  return core::Rect{position->first, position->second, size->first, size->second};
}

bool landed(const std::optional<core::Rect>& frame, const core::Rect& wanted) {
  return frame && std::fabs(frame->x - wanted.x) <= LANDED_POINTS &&
         std::fabs(frame->y - wanted.y) <= LANDED_POINTS && std::fabs(frame->w - wanted.w) <= LANDED_POINTS &&
         std::fabs(frame->h - wanted.h) <= LANDED_POINTS;
}

}  // namespace

std::vector<core::Rect> _displays() {
  const auto screens = platform::screens();
  if (screens.empty()) return {};
  const double top = screens.front().height;
  std::vector<core::Rect> out;
  for (const auto& v : platform::visible_frames())
    out.push_back({std::trunc(v.x), std::trunc(top - v.y - v.height), std::trunc(v.width), std::trunc(v.height)});
  return out;
}

std::pair<ax::Element, std::optional<core::Rect>> _front_window() {
  auto front = platform::workspace::frontmost_application();
  if (!front || front->pid == ::getpid()) return {};
  auto window = _ax(ax::create_application(front->pid), "AXFocusedWindow");
  const auto* element = window ? window->get<ax::Element>() : nullptr;
  if (!element || !*element) return {};
  auto frame = frame_of(*element);
  if (!frame) return {};
  return {*element, frame};
}

void _place(const ax::Element& window, const core::Rect& rect) {
  const ax::Point position{rect.x, rect.y};
  const ax::Size size{rect.w, rect.h};
  // Some applications animate every frame change while their enhanced interface is on, and
  // then report a frame half way.
  ax::Element app;
  pid_t owner = 0;
  if (ax::get_pid(window, owner) == ax::Success) app = ax::create_application(owner);
  auto enhanced = app ? _ax(app, "AXEnhancedUserInterface") : std::nullopt;
  const bool switched = enhanced && enhanced->get<bool>() && *enhanced->get<bool>() &&
                        ax::set_attribute_value(app, "AXEnhancedUserInterface", false) == ax::Success;
  for (int attempt = 0; attempt < PLACE_ATTEMPTS; ++attempt) {
    // The size first lets a window near a screen's edge take its place; the size again undoes
    // the cut an application makes to keep a moved window on screen.
    ax::set_attribute_value(window, "AXSize", size);
    ax::set_attribute_value(window, "AXPosition", position);
    ax::set_attribute_value(window, "AXSize", size);
    if (landed(frame_of(window), rect)) break;
  }
  if (switched) ax::set_attribute_value(app, "AXEnhancedUserInterface", true);
  platform::quartz::warp_mouse_cursor_position(rect.x + rect.w / 2, rect.y + rect.h / 2);
  platform::quartz::associate_mouse_and_cursor(true);
}

void move_window(int step) {
  auto [window, frame] = _front_window();
  if (!window) return;
  if (auto slot = core::next_slot(_displays(), *frame, step)) _place(window, *slot);
}

void maximize_window() {
  // Not a structured binding: the lambda below captures the window, which clang 14 refuses.
  const auto front = _front_window();
  const auto& window = front.first;
  const auto& frame = front.second;
  if (!window) return;
  const auto displays = _displays();
  if (displays.empty()) return;
  const core::Rect display = core::display_of(displays, *frame);
  auto& list = unmaximized();
  auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == window; });
  if (entry != list.end() && core::is_maximized(*frame, display)) {
    const core::Rect before = entry->second;
    list.erase(entry);
    _place(window, before);
    return;
  }
  if (entry != list.end()) list.erase(entry);
  list.emplace_back(window, *frame);
  _place(window, display);
}

}  // namespace mac
