#include "mac/backend_roles.h"

#include <set>

#include "mac/fixes_menu.h"

namespace mac {

bool Overlays::offers(core::Op op) const {
  // What the Mac has of its own: the fixes menus. Every other overlay is the program's.
  static const std::set<core::Op> fixes_menus{core::Op::show_fixes, core::Op::hide_fixes,
                                              core::Op::fixes_shown, core::Op::fixes_contains};
  return fixes_menus.count(op) != 0;
}

void Overlays::show_fixes(const core::FieldRef& field, const std::string& word,
                          const core::Texts& fixes, std::optional<long> start,
                          std::function<void(const std::string&)> pick) {
  mac::show_fixes(field, word, fixes, start, std::move(pick));
}
void Overlays::hide_fixes() { mac::hide_fixes(); }
bool Overlays::fixes_shown() { return mac::fixes_shown(); }
bool Overlays::fixes_contains(double x, double y) { return mac::fixes_contains(x, y); }

std::shared_ptr<Overlays> overlays_role() { return std::make_shared<Overlays>(); }

}  // namespace mac
