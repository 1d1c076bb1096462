#pragma once
// AppKit's panels (NSPanel) that float over other applications, with the few views the
// program's pop-ups put in them: a visual-effect background and borderless buttons. Frames are
// AppKit screen frames (origin bottom-left, y upwards); a button's frame is in its panel's
// own coordinates, which also grow upwards. On the main thread only, as AppKit requires.
//
// The simulated Mac draws nothing: it keeps each panel's state for tests and the terminal
// screen, and lets them press a button.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace platform {

// NSWindowStyleMask bits and window levels the program uses.
enum PanelStyle : unsigned { StyleBorderless = 0, StyleNonactivatingPanel = 1u << 7 };
inline constexpr int StatusWindowLevel = 25;

// The menu font at the standard size draws about this many points a character in the sim.
inline constexpr double MENU_FONT_WIDTH = 7;

class Button {
 public:
  std::string title;
  std::string represented_object;
  ScreenFrame frame;
  bool bordered = true;
  std::string alignment = "natural";  // "left" for left-aligned titles
  std::string font = "system";        // "menu" for the menu font at the standard size
  // Drawing of the button's layer and title, by the names of the system colours.
  double corner_radius = 0;
  std::string background = "clear";
  std::string text_color = "controlTextColor";
  std::function<void(Button&)> action;  // the target's action, sent on a click

  // sizeToFit: the width the title needs, with the button's inner margins.
  void size_to_fit();
};

class Panel : public std::enable_shared_from_this<Panel> {
 public:
  static std::shared_ptr<Panel> make(unsigned style_mask);

  unsigned style_mask = 0;
  int level = 0;
  bool opaque = true;
  bool has_shadow = false;
  bool becomes_key_only_if_needed = false;
  std::string background = "windowBackgroundColor";
  // The content: a visual-effect view's material and state, its layer's corner radius.
  int material = 0, effect_state = 0;
  double corner_radius = 0;
  bool clips = false;

  ScreenFrame frame() const;
  void set_frame(ScreenFrame frame);
  void add_button(std::shared_ptr<Button> button);
  void remove_buttons();
  std::vector<std::shared_ptr<Button>> buttons() const;
  void order_front_regardless();  // to the front, without activating the application
  void order_out();
  bool visible() const;

 private:
  Panel() = default;
  void check() const;
  mutable std::mutex mu_;
  ScreenFrame frame_;
  std::vector<std::shared_ptr<Button>> buttons_;
  bool visible_ = false;
};

namespace sim {
// Every panel that shows, front-most last.
std::vector<std::shared_ptr<Panel>> visible_panels();
// A click on the button: its action runs on the main thread.
void click(const std::shared_ptr<Button>& button);
void reset_panels();
}  // namespace sim

}  // namespace platform
