#pragma once
// The listeners role: the platform's global keyboard and mouse listeners, which the
// controller's start installs. Both are required.
#include <functional>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

// Handlers the keyboard listener calls for each key event, the handler first and then the
// filter, on the listener's own thread.
struct KeyHandlers {
  std::function<void(const Key&, bool injected)> on_press;
  std::function<void(const Key&, bool injected)> on_release;
  bool filter = false;  // pass each event to the keys role's `intercept` after the handler
};
using ClickHandler = std::function<void(double x, double y, MouseButton button, bool pressed)>;

class Listeners : public BackendRole {
 public:
  // Calls the handlers for every key typed anywhere, on one thread of the listener's own.
  virtual void listen_keys(KeyHandlers /*handlers*/) { missing(Op::listen_keys); }
  // Calls the handler for every mouse button going down or up anywhere.
  virtual void listen_mouse(ClickHandler /*on_click*/) { missing(Op::listen_mouse); }
};

}  // namespace core
