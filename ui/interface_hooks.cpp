#include "ui/interface_hooks.h"

#include <array>
#include <string_view>

#include "core/controller.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/tray.h"
#include "platform/sim/terminal_screen.h"
#include "ui/chat_window.h"
#include "ui/text_window.h"

namespace ui {
namespace {

// The double taps of F1 to F8 on the terminal screen, as the shortcut settings name them.
constexpr std::array<std::string_view, 8> FUNCTION_KEY_TAPS{
    "shift_l", "shift_r", "ctrl_l", "ctrl_r", "alt_l", "alt_r", "cmd_l", "cmd_r"};
constexpr std::string_view SHORTCUT_SUFFIX = "_key";

// The shortcut settings set to that double tap now, by name ("revise, chat").
std::string shortcuts_on(std::string_view tap) {
  std::string names;
  for (const auto& [key, value] : core::settings()->items()) {
    if (!value.is_string() || value.get<std::string>() != tap) continue;
    if (!key.ends_with(SHORTCUT_SUFFIX)) continue;
    if (!names.empty()) names += ", ";
    names += key.substr(0, key.size() - SHORTCUT_SUFFIX.size());
  }
  return names;
}

}  // namespace

void install_interface_hooks() {
  // The text window's wells and question field follow a switch of the keyboard's layout.
  mac::set_layout_hooks({.follow_keyboard = [] {
    if (!_result_panel || !_result_panel->panel) return;
    _result_panel->direct();
    _result_panel->align();
  }});
  platform::terminal::set_function_key_help(
      [](int index) { return shortcuts_on(FUNCTION_KEY_TAPS.at(std::size_t(index))); });
  // Besides a chat answer, the typing worker's job: a Return held while the message is checked
  // waits for the helper's answer, which takes no processor time here.
  platform::terminal::set_work_pending([] {
    core::TextControl* c = mac::control();
    return chat_answer_pending() || (c && !c->task_queue->idle());
  });
  platform::terminal::set_suggestion_pending([] {
    core::TextControl* c = mac::control();
    return c && c->typing.with([](core::TypingState& t) { return t.suggest_due.has_value(); });
  });
}

}  // namespace ui
