#pragma once
// AppKit's menus (NSMenu) popped up by the program: items with titles, represented objects,
// tags, ticks, key equivalents, submenus and a target's action, separators, titles styled in two
// fonts with one right-aligned tab stop, the layout direction, and the blocking pop-up that
// tracks the menu in the event-tracking run-loop mode until the user chooses an item or
// dismisses it.
//
// The simulated Mac records each menu that pops up and lets a test, or the terminal's keys,
// move the highlight, choose or dismiss it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/controls.h"

namespace platform {

struct Menu;

// An attributed title: the name in one font, then, when there is a label, a tab and the label
// in another font and colour, with one right-aligned tab stop at `tab_stop` points.
struct StyledMenuTitle {
  std::string name;
  Font name_font;
  std::string label;  // empty: none
  Font label_font;
  std::string label_color;
  double tab_stop = 0;
};

struct MenuItem {
  std::string title;
  bool separator = false;
  std::string represented_object;
  bool enabled = true;  // a disabled item (a heading) cannot be chosen
  int state = 0;        // NSControlStateValueOn 1: ticked
  std::function<void(const MenuItem&)> action;  // the target's action, sent when chosen
  int tag = 0;
  std::string key_equivalent;         // with Command; empty: none
  std::shared_ptr<Menu> submenu;      // none: a plain item
  std::optional<StyledMenuTitle> styled_title;  // shown in place of `title` when set
};

struct Menu {
  std::vector<MenuItem> items;
  bool autoenables_items = true;
  bool right_to_left = false;  // userInterfaceLayoutDirection

  // itemWithTag:, searched in this menu only; none when no item has it.
  MenuItem* item_with_tag(int tag);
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
  std::optional<std::size_t> sub_highlighted;  // set while the highlighted item's submenu is open
};
// The menu being tracked now, if any.
std::optional<OpenMenu> open_menu();
// The keys of a tracked menu: the arrows (125 down, 126 up) move the highlight past
// separators, right (124) opens the highlighted item's submenu and left (123) closes it,
// Return (36) or Enter (76) chooses the highlighted item, Escape (53) dismisses.
// False when no menu is open or the key is none of these.
bool menu_key(int keycode);
void choose_menu_item(std::size_t index);
// Chooses the item at `sub_index` of the submenu of the tracked menu's item at `index`.
void choose_submenu_item(std::size_t index, std::size_t sub_index);
void reset_menus();

}  // namespace sim
}  // namespace platform
