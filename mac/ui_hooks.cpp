#include "mac/ui_hooks.h"

#include <mutex>

#include "core/settings.h"

namespace mac {
namespace {

std::mutex mu;
UiHooks installed;

UiHooks with_defaults(UiHooks h) {
  if (!h.rtl)
    h.rtl = [] {
      auto s = core::settings();
      return s->contains("language") && (*s)["language"] == "he";
    };
  if (!h.copy_selection) h.copy_selection = [] { return std::optional<std::string>(); };
  if (!h.snippet_triggers) h.snippet_triggers = [] { return core::TextMap(); };
  if (!h.remember_typing)
    h.remember_typing = [](const core::FieldRef&, const std::string&, const std::string&) {};
  if (!h.is_clipboard_panel) h.is_clipboard_panel = [](const platform::Window&) { return false; };
  if (!h.tr) h.tr = [](const std::string& text) { return text; };
  if (!h.mirror) h.mirror = [](const std::shared_ptr<platform::View>&) {};
  if (!h.mark_icon) h.mark_icon = [](double size) { return platform::Image::symbol("app", size); };
  if (!h.chat_window_number) h.chat_window_number = [] { return std::optional<int>(); };
  return h;
}

}  // namespace

UiHooks ui_hooks() {
  std::lock_guard lock(mu);
  return with_defaults(installed);
}

void set_ui_hooks(UiHooks hooks) {
  std::lock_guard lock(mu);
  installed = std::move(hooks);
}

std::string tr(const std::string& text) { return ui_hooks().tr(text); }

}  // namespace mac
