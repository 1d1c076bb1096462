#pragma once
// The overlays role: what the core puts over the application in front without taking the
// keyboard from it. The fixes menu under a misspelled word, the ghost text at the caret, the
// busy mark beside it, the toolbar over a mouse selection and the sheet of the front
// application's shortcuts. Each default is what the core does without the operation.
//
// The hide operations and the tests of what shows run for every key, and the point tests for
// every click, on the listeners' threads: each answers at once when nothing shows.
#include <functional>
#include <optional>
#include <string>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class Overlays : public BackendRole {
 public:
  // ---- The fixes menu
  // A menu of fixes under the word at start that does not block: typing goes on, and pick
  // gets the chosen fix.
  virtual void show_fixes(const FieldRef& /*field*/, const std::string& /*word*/,
                          const Texts& /*fixes*/, std::optional<long> /*start*/,
                          std::function<void(const std::string&)> /*pick*/) {}
  virtual void hide_fixes() {}  // with show_fixes
  virtual bool fixes_shown() { return false; }
  // Whether a screen point lies on the fixes menu.
  virtual bool fixes_contains(double /*x*/, double /*y*/) { return false; }

  // ---- The ghost text and the busy mark
  // Grey text after the caret: Tab takes the first choice, Shift-Tab lists them all under their
  // labels; empty: the field has no text, and it shows at the field's start.
  virtual void show_suggestion(const FieldRef& /*field*/, const Texts& /*choices*/,
                               std::function<void(const std::string&)> /*accept*/,
                               const std::optional<Texts>& /*labels*/ = std::nullopt,
                               bool /*empty*/ = false) {}
  virtual void hide_suggestion() {}
  virtual bool suggestion_shown() { return false; }
  // A spinner beside the caret while a model works; an empty handle hides it.
  virtual void show_busy(const FieldRef& /*field*/) { missing(Op::show_busy); }

  // ---- The selection toolbar
  // actions: (label, name) pairs; a button calls run with its name.
  virtual void selection_toolbar(double /*x*/, double /*y*/, const Combos& /*actions*/,
                                 std::function<void(const std::string&)> /*run*/) {}
  virtual bool toolbar_contains(double /*x*/, double /*y*/) { return false; }
  virtual void hide_toolbar() {}

  // ---- The shortcuts sheet: the front application's menu shortcuts
  virtual void show_shortcuts() {}
  virtual void hide_shortcuts() {}
};

}  // namespace core
