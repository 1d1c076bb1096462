#pragma once
// The windows role: the program's own interface, as the core and its neighbours reach it. The
// menu-bar application, the text window, the chat window, the clipboard window with the
// snippets and typed texts it keeps, the meetings window and the interface's language.
#include <functional>
#include <optional>
#include <string>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class TextControl;

class Windows : public BackendRole {
 public:
  // act(title, question or none, the shown text).
  using ActFunction = std::function<void(const std::string& title,
                                         const std::optional<std::string>& question,
                                         const std::string& text)>;

  // ---- The menu-bar application: runs it until the user quits.
  virtual void run_tray(TextControl&) { missing(Op::run_tray); }
  // An interface text in the chosen interface language.
  virtual std::string tr(const std::string& text) { return text; }

  // ---- The text window
  // Opens on a selection (none: before it is read); its choices call act.
  virtual void show_selection(const std::optional<std::string>& /*text*/, ActFunction /*act*/,
                              const Texts& /*commands*/ = {},
                              const std::optional<std::string>& /*start*/ = std::nullopt) {
    missing(Op::show_selection);
  }
  // The selection for a window opened without it; without this the window opens only once
  // the selection is read.
  virtual void selection_ready(const std::string& /*selected*/,
                               const std::optional<std::string>& /*start*/ = std::nullopt,
                               const std::optional<std::string>& /*heading*/ = std::nullopt) {}
  virtual ResultFill show_result(const std::string&) { missing(Op::show_result); }

  // ---- The chat window
  // history: the open chat's turns; send is called for each message sent, new_chat for a new
  // chat. May be called from any thread.
  virtual void show_chat(const base::Json& /*history*/, ChatSend /*send*/,
                         std::function<void()> /*new_chat*/) {
    missing(Op::show_chat);
  }
  virtual void chat_partial(const std::string&) { missing(Op::chat_partial); }
  virtual void chat_reply(const std::string& /*answer*/, const Texts& /*used*/ = {}) {
    missing(Op::chat_reply);
  }
  // Without a way to ask, an action that needs the user is refused.
  virtual ConfirmAnswer chat_confirm(const ConfirmRequest&) { return false; }
  virtual void dictated() {}
  virtual void tasks_changed() {}

  // ---- The meetings window
  virtual void meeting_started(const std::string& /*path*/, std::function<void()> /*stop*/) {}
  virtual void meeting_heard(const std::string& /*path*/, const std::string& /*text*/,
                             bool /*final*/) {}
  virtual void meeting_progress(const std::string& /*path*/, int /*done*/, int /*total*/) {}
  virtual void meeting_partial(const std::string& /*path*/, const std::string& /*notes*/) {}
  virtual void meeting_summary(const std::string& /*path*/, const std::string& /*notes*/,
                               const std::optional<std::string>& /*error*/) {}

  // ---- The clipboard window and what it keeps
  virtual void show_clipboard() { missing(Op::show_clipboard); }
  virtual std::string clipboard_text() { return {}; }
  virtual TextMap snippet_triggers() { return {}; }
  // None when the user cancels.
  virtual std::optional<TextMap> ask_fields(const Texts&) { return TextMap{}; }
  virtual void remember_typing(const FieldRef& /*field*/, const std::string& /*app*/,
                               const std::string& /*text*/) {}
  // Lets the user drag over a screen area, and calls found with the text read from it.
  virtual void grab_text(std::function<void(const std::string&)> /*found*/) {}
};

}  // namespace core
