#include "ui/interface_hooks.h"

#include <array>
#include <string_view>

#include "core/controller.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/overlay_hooks.h"
#include "mac/tray.h"
#include "mac/ui_hooks.h"
#include "platform/terminal_screen.h"
#include "platform/window_server.h"
#include "ui/chat_window.h"
#include "ui/clipboard_window.h"
#include "ui/interface_language.h"
#include "ui/meetings_window.h"
#include "ui/open_windows.h"
#include "ui/overlays.h"
#include "ui/picture_text.h"
#include "ui/pictures.h"
#include "ui/rich_copies.h"
#include "ui/snippet_typing.h"
#include "ui/snippets.h"
#include "ui/text_window.h"
#include "ui/tray.h"
#include "ui/typed_store.h"
#include "ui/window_behaviour.h"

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
  mac::UiHooks hooks = mac::ui_hooks();
  hooks.rtl = rtl;
  hooks.tr = tr;
  hooks.mirror = mirror;
  hooks.mark_icon = detail::_mark_icon;
  hooks.copy_selection = _copy_selection;
  hooks.snippet_triggers = snippet_triggers;
  hooks.remember_typing = remember_typing;
  hooks.run_tray = run_tray;
  hooks.show_clipboard = show_clipboard;
  hooks.clipboard_text = clipboard_text;
  hooks.ask_fields = ask_fields;
  hooks.grab_text = grab_text;
  hooks.is_clipboard_panel = [](const platform::Window& window) {
    auto panel = open_window(MainWindow::clipboard);
    return panel.get() == &window;
  };
  hooks.chat_window_number = []() -> std::optional<int> {
    auto chat = open_window(MainWindow::chat);
    if (!chat) return std::nullopt;
    return platform::window_server::window_number(*chat);
  };
  hooks.show_chat = show_chat;
  hooks.chat_partial = chat_partial;
  hooks.chat_reply = [](const std::string& answer, const core::Texts& used) {
    chat_reply(answer.empty() ? std::nullopt : std::optional(answer), used);
  };
  hooks.chat_confirm = chat_confirm;
  hooks.dictated = dictated;
  hooks.tasks_changed = tasks_changed;
  hooks.meeting_started = meeting_started;
  hooks.meeting_heard = meeting_heard;
  hooks.meeting_progress = meeting_progress;
  hooks.meeting_partial = meeting_partial;
  hooks.meeting_summary = meeting_summary;
  mac::set_ui_hooks(std::move(hooks));
  mac::set_text_window_hooks(
      {.show_selection =
           [](const std::optional<std::string>& text, mac::TextWindowHooks::Act act,
              const core::Texts& commands, const std::optional<std::string>& start) {
             show_selection(text, std::move(act), commands, start);
           },
       .selection_ready =
           [](const std::string& selected, const std::optional<std::string>& start,
              const std::optional<std::string>& heading) {
             selection_ready(selected, start, heading);
           },
       .show_result = show_result});
  // The text window's wells and question field follow a switch of the keyboard's layout.
  mac::set_layout_hooks({.follow_keyboard = [] {
    if (!_result_panel || !_result_panel->panel) return;
    _result_panel->direct();
    _result_panel->align();
  }});
  install_overlays();
  menu_windows().clipboard = show_clipboard;
  menu_windows().grab_text = grab_text;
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
