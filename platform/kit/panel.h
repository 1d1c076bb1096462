#pragma once
// AppKit's panels (NSPanel): windows that float over other applications and, with the
// non-activating style, take clicks without bringing the program to the front. The pop-ups put
// a visual-effect background in them and borderless buttons; the program's own windows are
// panels of subclasses that take the keyboard (can_become_key_window) and keep working while
// a modal window runs (works_when_modal). On the main thread only, as AppKit requires.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/screen.h"
#include "platform/kit/controls.h"
#include "platform/kit/window.h"

namespace platform {

// The menu font at the standard size draws about this many points a character in the sim.
inline constexpr double MENU_FONT_WIDTH = 7;

class Panel : public Window {
 public:
  static std::shared_ptr<Panel> make(unsigned style_mask);
  // initWithContentRect:styleMask:backing:defer: for a panel or a subclass of one.
  template <class P = Panel>
  static std::shared_ptr<P> make(Rect content_rect, unsigned style_mask) {
    auto panel = std::shared_ptr<P>(new P);
    panel->init(content_rect, style_mask);
    return panel;
  }
  std::string class_name() const override { return "NSPanel"; }

  bool becomes_key_only_if_needed = false;
  bool hides_on_deactivate = true;  // out of sight while another application is in front
  std::string background = "windowBackgroundColor";
  // The content: a visual-effect view's material and state, its layer's corner radius.
  int material = 0, effect_state = 0;
  double corner_radius = 0;
  bool clips = false;
  // ignoresMouseEvents: clicks pass through to whatever lies under the panel (the pop-ups that
  // only show something).
  bool ignores_mouse_events = false;

  // The pop-ups' buttons: put in the content view, and every button found in it.
  void add_button(std::shared_ptr<Button> button);
  void remove_buttons();
  std::vector<std::shared_ptr<Button>> buttons() const;

 protected:
  Panel() = default;
};

namespace sim {
// Every panel that shows, front-most last.
std::vector<std::shared_ptr<Panel>> visible_panels();
// A click on the button: its action runs on the main thread.
void click(const std::shared_ptr<Button>& button);
void reset_panels();
}  // namespace sim

}  // namespace platform
