#pragma once
// The keys and typing role: the filter every key event passes through, the recorded shortcuts,
// the keys the program types into whatever has the focus, the user's keys held back meanwhile,
// the claim on the key being handled, and the keyboard layout. Each default is what the core
// does without the operation. The filter, the modifiers and the claims run on the keyboard
// listener's thread for every key.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class Keys : public BackendRole {
 public:
  // The event (possibly rewritten) that reaches the applications, or none to swallow it.
  // Without a filter every event goes through.
  virtual std::optional<KeyEvent> intercept(const KeyEvent& event) { return event; }
  // Keeps the runner of recorded shortcuts, called with a name, and the provider of the
  // (name, combo) pairs to watch for; without it recorded shortcuts do nothing.
  virtual void set_combo_handler(std::function<void(const std::string&)> /*handler*/,
                                 std::function<Combos()> /*combos*/) {}
  // Command and Control held right now, either side. None when the back end cannot say: the
  // key handler then keeps its own record.
  virtual std::optional<Modifiers> held_modifiers() { return std::nullopt; }
  // Erases count characters before the caret and types text as keys; whole selects
  // everything and types over it.
  virtual void retype(int /*count*/, const std::string& /*text*/, bool /*whole*/ = false) {
    missing(Op::retype);
  }
  virtual void caret_left(int /*count*/) { missing(Op::caret_left); }
  // Keys typed while the scope lives are posted at its end; nested scopes post once. Null
  // when the back end holds no keys back.
  virtual std::unique_ptr<HoldScope> holding() { return nullptr; }
  // Claim the Command-Z, or the Return, now being handled, so that the filter swallows it;
  // false when the application gets the key too.
  virtual bool take_undo() { return false; }
  virtual bool hold_enter() { return false; }
  // Sends Return; held: "cmd", "ctrl" or none.
  virtual void press_enter(const std::optional<std::string>& /*held*/ = std::nullopt) {
    missing(Op::press_enter);
  }
  // Switches the system keyboard input source.
  virtual void set_layout(const Layout& /*layout*/) { missing(Op::set_layout); }
};

}  // namespace core
