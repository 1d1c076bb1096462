#pragma once
// AppKit's menus (NSMenu) popped up by the program: items with titles, represented objects and
// a target's action, separators, and the blocking pop-up that tracks the menu in the
// event-tracking run-loop mode until the user chooses an item or dismisses it.
//
// The simulated Mac records each menu that pops up and lets a test, or the terminal's keys,
// move the highlight, choose or dismiss it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MenuItem {
  std::string title;
  bool separator = false;
  std::string represented_object;
  bool enabled = true;  // a disabled item (a heading) cannot be chosen
  int state = 0;        // NSControlStateValueOn 1: ticked
  std::function<void(const MenuItem&)> action;  // the target's action, sent when chosen
};

struct Menu {
  std::vector<MenuItem> items;
  bool autoenables_items = true;
};

// popUpMenuPositioningItem:atLocation:inView:nil — on the main thread only. The positioning
// item is placed at the location (AppKit screen coordinates, y upwards) and highlighted; the
// call returns when the menu closes, after the chosen item's action ran. True when an item
// was chosen.
bool pop_up_menu(const Menu& menu, std::size_t positioning_item, double x, double y);

namespace sim {

struct OpenMenu {
  std::vector<MenuItem> items;
  double x = 0, y = 0;
  std::size_t highlighted = 0;
};
// The menu being tracked now, if any.
std::optional<OpenMenu> open_menu();
// The keys of a tracked menu: the arrows (125 down, 126 up) move the highlight past
// separators, Return (36) or Enter (76) chooses the highlighted item, Escape (53) dismisses.
// False when no menu is open or the key is none of these.
bool menu_key(int keycode);
void choose_menu_item(std::size_t index);
void reset_menus();

}  // namespace sim
}  // namespace platform
