#include "mac/backend_roles.h"

#include "core/keys_role.h"
#include "mac/input_sources.h"
#include "mac/key_filter.h"
#include "mac/shortcuts.h"

namespace mac {
namespace {

class MacKeys : public core::Keys {
 public:
  std::optional<core::KeyEvent> intercept(const core::KeyEvent& event) override {
    auto native = std::static_pointer_cast<platform::quartz::Event>(event.native);
    auto out = mac::intercept(static_cast<platform::quartz::EventType>(event.type), native);
    if (!out) return std::nullopt;
    return core::KeyEvent{event.type, out};
  }
  void set_combo_handler(std::function<void(const std::string&)> handler,
                         std::function<core::Combos()> combos) override {
    mac::set_combo_handler(std::move(handler), std::move(combos));
  }
  std::optional<core::Modifiers> held_modifiers() override { return mac::held_modifiers(); }
  void retype(int count, const std::string& text, bool whole) override {
    mac::retype(count, text, whole);
  }
  void caret_left(int count) override { mac::caret_left(count); }
  std::unique_ptr<core::HoldScope> holding() override { return mac::holding(); }
  // On the Mac one claim serves both keys: the filter swallows whichever key is being handled.
  bool take_undo() override { return mac::take_undo(); }
  bool hold_enter() override { return mac::take_undo(); }
  void press_enter(const std::optional<std::string>& held) override { mac::press_enter(held); }
  void set_layout(const core::Layout& layout) override { mac::set_layout(layout); }
};

}  // namespace

std::shared_ptr<core::Keys> keys_role() { return std::make_shared<MacKeys>(); }

}  // namespace mac
