#pragma once
// The menu bar's status items (NSStatusBar, NSStatusItem): a variable-length item whose button
// shows a picture or a title and sends its action on a click, or, while a menu is attached,
// tracks that menu; the button's window (its occlusion) and the screen it is on (the camera
// notch's areas beside it). On the main thread only.
//
// The simulated Mac has no menu bar: it keeps the items for tests and the terminal screen.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/screen.h"
#include "platform/kit/menu.h"
#include "platform/kit/styled_text.h"

namespace platform {

// Where the status item's button is: its window, whether any of that window shows
// (occlusionState's visible flag), the button's centre in global x, and the screen's frame
// and auxiliary top areas (the menu bar left and right of a camera notch; empty rectangles on
// a screen without one).
struct StatusButtonPlace {
  bool has_window = true;
  bool occlusion_visible = true;
  double center_x = 1300;
  Rect screen{0, 0, 1440, 900};
  Rect auxiliary_top_left;
  Rect auxiliary_top_right;
};

class StatusItem {
 public:
  std::string autosave_name;
  bool visible = false;
  // The button: an image by name (empty for none) and a title.
  std::string image;
  std::string title;
  // attributedTitle: the title in colours and fonts of its own, when set.
  std::optional<AttributedString> attributed_title;
  std::function<void()> action;  // sent on left and right mouse up
  std::shared_ptr<Menu> menu;     // attached: a click tracks it instead of sending the action
  StatusButtonPlace place;

  // performClick: on the button: tracks the attached menu until it closes, else sends the
  // action.
  void perform_click();
};

// [NSStatusBar.systemStatusBar statusItemWithLength:NSVariableStatusItemLength].
std::shared_ptr<StatusItem> new_status_item();
// removeStatusItem:
void remove_status_item(const std::shared_ptr<StatusItem>& item);

// Whether the system has an SF Symbol by that name (imageWithSystemSymbolName:). The simulated
// Mac has every symbol a name is given for.
bool symbol_exists(const std::string& name);

namespace sim {
std::vector<std::shared_ptr<StatusItem>> status_items();
// The user clicks the item's button (right: with the right mouse button), handled on the main
// thread with that click as the current event. Any thread.
void click_status_item(const std::shared_ptr<StatusItem>& item, bool right = false);
void reset_status_bar();
}  // namespace sim

}  // namespace platform
