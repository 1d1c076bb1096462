#include "core/selection_toolbar.h"

#include <cmath>
#include <string>

#include "base/clock.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/focused_field.h"
#include "core/keys.h"
#include "core/overlays.h"
#include "core/settings.h"
#include "core/shortcuts.h"

namespace core {
namespace {

double distance(const ScreenPoint& a, double x, double y) {
  return std::abs(a.x - x) + std::abs(a.y - y);
}

std::string toolbar_mode() {
  const std::string mode = setting_text("toolbar");
  return mode.empty() ? std::string("button") : mode;
}

}  // namespace

void selected_by_mouse(TextControl& c, double x, double y) {
  const double now = base::clock().monotonic();
  const bool selected = c.typing.with([&](TypingState& t) {
    const auto [last_time, last_point] = t.released_at;
    t.released_at = {now, ScreenPoint{x, y}};
    const bool dragged = t.pressed_at && distance(*t.pressed_at, x, y) > DRAG_DISTANCE;
    const bool double_click = last_point && now - last_time < DOUBLE_TAP &&
                              distance(*last_point, x, y) < DOUBLE_CLICK_DISTANCE;
    return dragged || double_click;
  });
  if (!selected || c.paused || toolbar_mode() == "off") return;
  Backend& b = backend();
  if (!b.offers(Op::selection_toolbar)) return;
  const std::string app = b.field().front_app();
  if (is_off_app(app) || is_english_app(app, "")) return;
  auto self = c.shared_from_this();
  b.overlays().selection_toolbar(x, y, toolbar_actions(),
                                 [self](const std::string& name) { run_combo(*self, name); });
}

Combos toolbar_actions() {
  if (toolbar_mode() != "all") return {{"Orvessa", "read_key"}, {"Translate", "translate_selection"}};
  Combos buttons{{"Revise", "revise_key"},
                 {"Translate", "translate_selection"},
                 {"Summarize", "summarize_key"},
                 {"Ask", "ask_key"},
                 {"Reply", "reply_key"}};
  std::vector<std::string> names = command_names(*settings());
  for (std::size_t i = 0; i < names.size() && i < 3; ++i)
    buttons.emplace_back(std::move(names[i]), command_action(static_cast<long>(i)));
  return buttons;
}

}  // namespace core
