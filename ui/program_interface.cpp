#include "ui/program_interface.h"

#include "platform/kit/window_server.h"
#include "ui/chat_window.h"
#include "ui/clipboard_window.h"
#include "ui/interface_language.h"
#include "ui/meetings_window.h"
#include "ui/open_windows.h"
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

class ProgramInterface : public mac::Interface {
 public:
  void run_tray(core::TextControl& control) override { ui::run_tray(control); }
  std::string tr(const std::string& text) override { return ui::tr(text); }

  void show_selection(const std::optional<std::string>& text, ActFunction act,
                      const core::Texts& commands,
                      const std::optional<std::string>& start) override {
    ui::show_selection(text, std::move(act), commands, start);
  }
  void selection_ready(const std::string& selected, const std::optional<std::string>& start,
                       const std::optional<std::string>& heading) override {
    ui::selection_ready(selected, start, heading);
  }
  core::ResultFill show_result(const std::string& title) override {
    return ui::show_result(title);
  }

  void show_chat(const base::Json& history, core::ChatSend send,
                 std::function<void()> new_chat) override {
    ui::show_chat(history, std::move(send), std::move(new_chat));
  }
  void chat_partial(const std::string& text) override { ui::chat_partial(text); }
  void chat_reply(const std::string& answer, const core::Texts& used) override {
    ui::chat_reply(answer.empty() ? std::nullopt : std::optional(answer), used);
  }
  core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& request) override {
    return ui::chat_confirm(request);
  }
  void dictated() override { ui::dictated(); }
  void tasks_changed() override { ui::tasks_changed(); }

  void meeting_started(const std::string& path, std::function<void()> stop) override {
    ui::meeting_started(path, std::move(stop));
  }
  void meeting_heard(const std::string& path, const std::string& text, bool final) override {
    ui::meeting_heard(path, text, final);
  }
  void meeting_progress(const std::string& path, int done, int total) override {
    ui::meeting_progress(path, done, total);
  }
  void meeting_partial(const std::string& path, const std::string& notes) override {
    ui::meeting_partial(path, notes);
  }
  void meeting_summary(const std::string& path, const std::string& notes,
                       const std::optional<std::string>& error) override {
    ui::meeting_summary(path, notes, error);
  }

  void show_clipboard() override { ui::show_clipboard(); }
  std::string clipboard_text() override { return ui::clipboard_text(); }
  core::TextMap snippet_triggers() override { return ui::snippet_triggers(); }
  std::optional<core::TextMap> ask_fields(const core::Texts& names) override {
    return ui::ask_fields(names);
  }
  void remember_typing(const core::FieldRef& field, const std::string& app,
                       const std::string& text) override {
    ui::remember_typing(field, app, text);
  }
  void grab_text(std::function<void(const std::string&)> found) override {
    ui::grab_text(std::move(found));
  }

  bool rtl() override { return ui::rtl(); }
  void mirror(const std::shared_ptr<platform::View>& view) override { ui::mirror(view); }
  std::shared_ptr<platform::Image> mark_icon(double size) override {
    return detail::_mark_icon(size);
  }
  std::optional<std::string> copy_selection() override { return _copy_selection(); }
  bool is_clipboard_panel(const platform::Window& window) override {
    auto panel = open_window(MainWindow::clipboard);
    return panel.get() == &window;
  }
  std::optional<int> chat_window_number() override {
    auto chat = open_window(MainWindow::chat);
    if (!chat) return std::nullopt;
    return platform::window_server::window_number(*chat);
  }
};

}  // namespace

std::shared_ptr<mac::Interface> program_interface() {
  // One for the whole run: the back end's threads may still reach it at exit.
  static auto* kept = new std::shared_ptr<mac::Interface>(std::make_shared<ProgramInterface>());
  return *kept;
}

}  // namespace ui
