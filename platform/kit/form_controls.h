#pragma once
// AppKit's form controls of a preferences window: pop-up and pull-down buttons
// (NSPopUpButton), steppers (NSStepper), secure text fields (NSSecureTextField) and tab views
// (NSTabView) whose pages are plain views. Check boxes and push-on/push-off buttons are
// NSButtons of another type (Button::type). On the main thread only, as AppKit requires.
//
// The simulated Mac builds a pop-up as a button titled with its chosen item, so pictures and the
// terminal screen show it and the terminal's numbered keys press it: a press pops its menu up.
// A tab view shows only its chosen page: the others are hidden views.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/controls.h"

namespace platform {

class PopUpButton : public Button {
 public:
  // initWithFrame:pullsDown:. A pull-down's title stays its first item, which is never chosen.
  static std::shared_ptr<PopUpButton> make(Rect frame, bool pulls_down = false);
  std::string class_name() const override { return "NSPopUpButton"; }

  bool pulls_down() const { return pulls_down_; }
  // A separator's title is empty.
  std::vector<std::string> item_titles() const;
  void add_items(const std::vector<std::string>& titles);
  // addItemWithTitle: and the new item's representedObject.
  void add_item(const std::string& title, std::string represented_object = "");
  // [NSMenuItem separatorItem] added to the menu: never chosen.
  void add_separator();
  void remove_all_items();
  long number_of_items() const { return long(items_.size()); }
  std::string represented_object_at(long index) const;
  // indexOfItemWithRepresentedObject:, -1 for none.
  long index_of_item_with_represented_object(const std::string& value) const;
  bool is_separator_at(long index) const;
  void set_item_title(long index, const std::string& title);
  // indexOfSelectedItem, -1 for none.
  long index_of_selected_item() const { return selected_; }
  std::string title_of_selected_item() const;
  void select_item_at_index(long index);
  // The target's action, after the user chose an item.
  std::function<void(PopUpButton&)> picked;
  // The user chose the item (through the menu, or a test's hand).
  void sim_pick(long index);

 protected:
  PopUpButton() = default;

 private:
  void pop_up();
  void show_title();
  struct Item {
    std::string title, represented_object;
    bool separator = false;
  };
  std::vector<Item> items_;
  long selected_ = -1;
  bool pulls_down_ = false;
};

class Stepper : public View {
 public:
  static std::shared_ptr<Stepper> make(Rect frame = {});
  std::string class_name() const override { return "NSStepper"; }

  double min_value = 0, max_value = 100, increment = 1;
  bool value_wraps = true;
  double value() const { return value_; }
  int integer_value() const;
  // Held between the bounds, as AppKit holds a value set in code.
  void set_value(double value);
  std::function<void(Stepper&)> action;
  // A click on the up (true) or down arrow: one increment, wrapping only when value_wraps.
  void sim_step(bool up);

 protected:
  Stepper() = default;

 private:
  double value_ = 0;
};

// A field whose text is never shown: the terminal screen and pictures draw a bullet for each
// character.
class SecureTextField : public TextField {
 public:
  static std::shared_ptr<SecureTextField> make(Rect frame = {});
  std::string class_name() const override { return "NSSecureTextField"; }
  // What is drawn for the text: a bullet for each UTF-16 unit, so a caret keeps its place.
  static std::string bullets(std::string_view text);

 protected:
  SecureTextField() = default;
};

class TabView : public View {
 public:
  struct Item {
    std::string label;
    std::shared_ptr<View> view;
  };
  static std::shared_ptr<TabView> make(Rect frame = {});
  std::string class_name() const override { return "NSTabView"; }

  bool tabless = false, bordered = true, draws_background = true;
  const std::vector<Item>& items() const { return items_; }
  // addTabViewItem:: the page fills the tab view and stays hidden until chosen. The first page
  // added is chosen.
  void add_item(Item item);
  long index_of_selected_item() const { return selected_; }
  std::shared_ptr<View> selected_view() const;
  // selectTabViewItemAtIndex:: the page shown, then the delegate's
  // tabView:didSelectTabViewItem: when the page changed.
  void select_item_at_index(long index);
  std::function<void(TabView&, long index)> did_select;

 protected:
  TabView() = default;

 private:
  std::vector<Item> items_;
  long selected_ = -1;
};

}  // namespace platform
