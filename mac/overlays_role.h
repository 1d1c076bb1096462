#pragma once
// The overlays of the Mac's own services: the fixes menus, which are all they offer. The pop-ups
// over other applications are the interface's: ui derives the program's overlays from these, and
// start-up hands them to the back end in their place; until then the back end lacks the pop-ups.
// Each operation only hands over to the fixes menu's module, so the class is whole here.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/overlays.h"
#include "mac/fixes_menu.h"

namespace mac {

struct Suggestion;

class Overlays : public core::Overlays {
 public:
  bool offers(core::Op op) const override {
    static const std::set<core::Op> fixes_menus{core::Op::show_fixes, core::Op::hide_fixes,
                                                core::Op::fixes_shown, core::Op::fixes_contains};
    return fixes_menus.count(op) != 0;
  }

  void show_fixes(const core::FieldRef& field, const std::string& word, const core::Texts& fixes,
                  std::optional<long> start,
                  std::function<void(const std::string&)> pick) override {
    mac::show_fixes(field, word, fixes, start, std::move(pick));
  }
  void hide_fixes() override { mac::hide_fixes(); }
  bool fixes_shown() override { return mac::fixes_shown(); }
  bool fixes_contains(double x, double y) override { return mac::fixes_contains(x, y); }

  // The ghost text showing now; none when none shows. The key filter takes it with Tab, for
  // every key on the listener's thread, and the core's role knows nothing of the filter's
  // ghost text (its rectangle, its menu titles), so the Mac's overlays add it.
  virtual std::shared_ptr<const Suggestion> suggestion() const { return nullptr; }
};

}  // namespace mac
