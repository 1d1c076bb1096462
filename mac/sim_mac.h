#pragma once
// The simulated Mac as the back end's tests and the benchmarks set it up, without a test
// framework: an application in front with one focused text field, and a keyboard with the US
// and Hebrew layouts over a fresh key filter.
#include <memory>
#include <mutex>
#include <string>

#include "core/layout.h"
#include "mac/input_sources.h"
#include "mac/key_filter.h"
#include "mac/shortcuts.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"

namespace mac::testing {

inline constexpr const char* HEBREW_LAYOUT = "com.apple.keylayout.Hebrew";

struct FrontField {
  pid_t pid = 0;
  std::shared_ptr<platform::ax::sim::Node> window;
  std::shared_ptr<platform::ax::sim::TextField> field;
};

// An application in front, with a window holding one text field that has the focus.
inline FrontField open_front_field(const std::string& text, const std::string& app = "TextEdit",
                                   const std::string& role = "AXTextField") {
  namespace ax = platform::ax;
  FrontField front;
  front.pid =
      platform::sim::launch({0, app, "com.example." + app, "/Applications/" + app + ".app"});
  platform::workspace::activate(front.pid);
  front.window = ax::sim::Node::make("AXWindow");
  front.window->frame(100, 100, 600, 400);
  front.field = ax::sim::TextField::make(text, role);
  front.field->frame(120, 140, 400, 40);
  {
    std::lock_guard lock(ax::sim::tree_lock());
    front.window->add(front.field);
  }
  ax::sim::attach(front.pid, front.window);
  ax::sim::focus(front.pid, front.field);
  return front;
}

// The key filter's, the recorded shortcuts' and the input sources' module state fresh, and the
// US and Hebrew layouts enabled, the Hebrew one typing the core's own key map.
inline void use_fresh_keyboard() {
  reset_key_filter();
  reset_shortcuts();
  reset_input_sources();
  platform::tis::sim::set_enabled({platform::tis::US_LAYOUT, HEBREW_LAYOUT});
  platform::tis::sim::set_layout_map(HEBREW_LAYOUT,
                                     [](char32_t c) { return core::EN_TO_HE.get(c); });
}

}  // namespace mac::testing
