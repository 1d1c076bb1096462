#pragma once
// What the services of the back end ask of its user interface (the windows and pop-ups built on
// them). The interface installs its own answers when it loads; until then each hook gives the
// answer of an interface that shows nothing of its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "core/backend_types.h"
#include "platform/image.h"
#include "platform/window.h"

namespace core {
class TextControl;
}

namespace mac {

struct UiHooks {
  // `rtl`: the interface is laid out right to left. By default, when the interface language
  // of the settings is Hebrew.
  std::function<bool()> rtl;
  // `copy_selection`: the selection as a synthetic Command-C gives it, the clipboard put back
  // afterwards; nothing by default.
  std::function<std::optional<std::string>()> copy_selection;
  // The clipboard store's: the snippet triggers (none by default) and keeping a field's typed
  // text (nothing by default).
  std::function<core::TextMap()> snippet_triggers;
  std::function<void(const core::FieldRef&, const std::string&, const std::string&)>
      remember_typing;
  // Whether a window of the program's own is the clipboard window's panel; none by default.
  std::function<bool(const platform::Window&)> is_clipboard_panel;
  // `tr`: an English interface text in the interface language; unchanged by default.
  std::function<std::string(const std::string&)> tr;
  // `mirror`: a view's content laid out right to left; nothing by default.
  std::function<void(const std::shared_ptr<platform::View>&)> mirror;
  // `_mark_icon`: the application's mark at a size in points; a plain symbol by default.
  std::function<std::shared_ptr<platform::Image>(double)> mark_icon;
  // The window server's number of the chat window while it is open, on the main thread; none
  // by default.
  std::function<std::optional<int>()> chat_window_number;

  // `run_tray`: the menu-bar application, which runs the application until it terminates. No
  // default: the back end runs no application without its interface.
  std::function<void(core::TextControl&)> run_tray;

  // The clipboard window and the snippets' helpers, from any thread; unset (the back end then
  // lacks them) until the interface installs its own.
  std::function<void()> show_clipboard;
  std::function<std::string()> clipboard_text;
  std::function<std::optional<core::TextMap>(const core::Texts& names)> ask_fields;
  std::function<void(std::function<void(const std::string&)> found)> grab_text;

  // The chat window, from any thread; these stay unset (the back end then lacks the window)
  // until the interface installs its own.
  std::function<void(const base::Json& history, core::ChatSend send, std::function<void()> new_chat)>
      show_chat;
  std::function<void(const std::string& text)> chat_partial;
  std::function<void(const std::string& answer, const core::Texts& used)> chat_reply;
  std::function<core::ConfirmAnswer(const core::ConfirmRequest& request)> chat_confirm;
  std::function<void()> dictated;
  // The sidebar of scheduled tasks and the meetings window, from any thread; unset likewise.
  std::function<void()> tasks_changed;
  std::function<void(const std::string& path, std::function<void()> stop)> meeting_started;
  std::function<void(const std::string& path, const std::string& text, bool final)> meeting_heard;
  std::function<void(const std::string& path, int done, int total)> meeting_progress;
  std::function<void(const std::string& path, const std::string& notes)> meeting_partial;
  std::function<void(const std::string& path, const std::string& notes,
                     const std::optional<std::string>& error)>
      meeting_summary;
};

// The hooks in force; unset members give their defaults.
UiHooks ui_hooks();
void set_ui_hooks(UiHooks hooks);

// An interface text of the back end's own (an alert, a menu item) as the interface shows it.
std::string tr(const std::string& text);

}  // namespace mac
