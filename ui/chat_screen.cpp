#include "ui/chat_screen.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/regex.h"
#include "base/text.h"
#include "core/text_helpers.h"
#include "mac/ax.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/window_server.h"
#include "ui/overlays.h"

namespace ui {
namespace {

namespace ax = platform::ax;
using mac::_ax;
using mac::_ax_text;


// The words that point at the screen: English ones whole, Hebrew ones after at most two of
// the prefix letters, with no Hebrew letter before the prefix or after the word.
const base::Regex& _ABOUT_SCREEN() {
  static const base::Regex re(
      R"re((?i)\b(?:this|these|that|screen|page|window|error|email|mail|selected|above)\b|(?<![א-ת])[ובלמשכה]{0,2}(?:זה|זו|זאת|מסך|דף|חלון|שגיאה|מייל|מסומן|כאן)(?![א-ת]))re");
  return re;
}

std::atomic<std::shared_ptr<ScreenContext>> _chat_screen;

std::optional<ax::Element> element_of(const ax::Element& element, std::string_view attribute) {
  auto value = _ax(element, attribute);
  if (!value) return std::nullopt;
  const auto* e = value->get<ax::Element>();
  return e && *e ? std::optional(*e) : std::nullopt;
}

// The title of the application's front window: the first on-screen window of the normal
// layer it owns (named only with the Screen Recording permission), else its focused window's
// title through Accessibility.
std::string front_title(pid_t pid) {
  for (const auto& window : platform::window_server::on_screen_windows()) {
    if (window.owner_pid != pid || window.layer != 0) continue;
    if (!window.name.empty()) return window.name;
    break;
  }
  auto focused = element_of(ax::create_application(pid), "AXFocusedWindow");
  return focused ? _ax_text(*focused, "AXTitle").value_or("") : "";
}

// The focused element's selected text, or its nearest ancestor's; no copy command is sent.
void fill_selected(const std::shared_ptr<ScreenContext>& context, pid_t pid) {
  auto element = element_of(ax::create_application(pid), "AXFocusedUIElement");
  for (int i = 0; element && i < SELECTION_CLIMB; ++i) {
    auto text = _ax_text(*element, "AXSelectedText");
    if (text && !core::blank(*text)) {
      context->set_selected(base::text::slice(*text, 0, long(SELECTED_ROOM)));
      return;
    }
    element = mac::_parent(*element);
  }
}

}  // namespace

ScreenContext::ScreenContext(std::string app, std::string title)
    : app(std::move(app)), title(std::move(title)) {}

std::string ScreenContext::selected() const {
  std::lock_guard lock(mu_);
  return selected_;
}

void ScreenContext::set_selected(std::string text) {
  std::lock_guard lock(mu_);
  selected_ = std::move(text);
}

core::ScreenRecord ScreenContext::record() const { return {app, title, selected()}; }

std::shared_ptr<ScreenContext> screen_context() {
  auto front = platform::workspace::frontmost_application();
  if (!front || front->pid == ::getpid()) return nullptr;
  auto context = std::make_shared<ScreenContext>(front->localized_name, front_title(front->pid));
  std::thread([context, pid = front->pid] { fill_selected(context, pid); }).detach();
  return context;
}

std::shared_ptr<ScreenContext> chat_screen() { return _chat_screen.load(); }
void set_chat_screen(std::shared_ptr<ScreenContext> context) { _chat_screen.store(std::move(context)); }

bool about_screen(std::string_view message) { return _ABOUT_SCREEN().contains(message); }

}  // namespace ui
