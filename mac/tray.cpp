#include "mac/tray.h"

#include <atomic>
#include <mutex>

#include "base/files.h"
#include "base/resources.h"
#include "base/text.h"
#include "core/app_info.h"
#include "core/controller.h"
#include "core/layout.h"
#include "mac/backend.h"
#include "mac/dispatch.h"
#include "mac/fixes_menu.h"
#include "mac/key_filter.h"
#include "mac/overlays_role.h"
#include "mac/window_moves.h"
#include "platform/kit/status_item.h"

namespace mac {
namespace {

// Module state, written on the main thread by run_tray and read by the other threads.
std::atomic<core::TextControl*> _control{nullptr};
std::shared_ptr<platform::StatusItem> _status_item;  // main thread
std::atomic<bool> _status_made{false};
std::string _idle_symbol = IDLE_MARK;                // main thread

// The mark image by name when both its files are delivered beside the program.
std::optional<std::string> _mark(const std::string& name = "menubar") {
  auto dir = base::resources_dir();
  if (base::files::exists(dir / (name + ".png")) && base::files::exists(dir / (name + "@2x.png")))
    return name;
  return std::nullopt;
}

bool spinner_frame(const std::string& text) {
  return !text.empty() && core::SPINNER.find(text) != std::string_view::npos &&
         base::text::length(text) == 1;
}

// The spinner's picture: the mark, its eye shut for the first quarter of every second; none
// without the mark's files. Without the shut-eye files the mark stays open.
std::optional<std::string> spinner_mark() {
  auto mark = _mark();
  if (!mark) return std::nullopt;
  const double seconds = base::clock().monotonic();
  if (seconds - double(long(seconds)) >= 0.25) return mark;
  return _mark("menubar-blink").value_or(*mark);
}

// The key filter's view of the pop-ups and the controller.
void hook_key_filter(core::TextControl& c) {
  KeyFilterHooks hooks;
  hooks.paused = [] { return paused(); };
  // The overlays the back end holds by now, for the rest of the run: the filter reads the ghost
  // text for every key, through this one pointer, without asking the back end again.
  std::shared_ptr<Overlays> overlays = load_backend()->mac_overlays();
  hooks.suggestion = [overlays]() -> std::shared_ptr<const Suggestion> {
    return overlays ? overlays->suggestion() : nullptr;
  };
  hooks.hide_suggestion = [overlays] {
    if (overlays) overlays->hide_suggestion();
  };
  hooks.fixes_shown = [] { return fixes_shown(); };
  // The pop-up the key was typed at goes with it: one that replaced it meanwhile is not its.
  hooks.fixes_key = [](int code) -> std::function<void()> {
    return [code, typed_at = detail::_fixes_state()] { detail::_fixes_key(code, typed_at); };
  };
  hooks.menu_pick = [](const ScreenRect& rect, const std::vector<std::string>& labels) {
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < labels.size(); ++i)
      entries.emplace_back(std::make_pair(labels[i], std::to_string(i)));
    auto chosen = _menu_pick(rect, entries);
    return chosen ? std::optional<std::size_t>(std::stoul(*chosen)) : std::nullopt;
  };
  hooks.move_window = move_window;
  hooks.maximize_window = maximize_window;
  hooks.control = [weak = c.weak_from_this()] { return weak.lock(); };
  set_key_filter_hooks(std::move(hooks));
}

}  // namespace

core::TextControl* control() { return _control; }

bool paused() {
  auto* c = _control.load();
  return c && c->paused;
}

void show_icon(const std::optional<std::string>& text) {
  if (!_status_item) return;
  auto& item = *_status_item;
  item.attributed_title.reset();
  auto spinning = text && spinner_frame(*text) ? spinner_mark() : std::nullopt;
  if (spinning) {
    item.image = *spinning;
    item.title.clear();
  } else if (text && !text->empty()) {
    item.image.clear();
    item.title = *text;
  } else {
    std::optional<std::string> picture =
        _idle_symbol == IDLE_MARK ? _mark()
        : platform::symbol_exists(_idle_symbol) ? std::optional<std::string>(_idle_symbol)
                                                : std::nullopt;
    item.image = picture.value_or("");
    item.title = picture ? "" : std::string(paused() ? core::PAUSED_ICON : core::ICON);
  }
}

void show_title(const platform::AttributedString& title) {
  if (!_status_item) return;
  _status_item->image.clear();
  _status_item->title = title.string();
  _status_item->attributed_title = title;
}

void set_status(const std::optional<std::string>& text) {
  if (!_status_made) return;
  _on_main([text] { show_icon(text); });
}

void attach_control(core::TextControl& c) {
  _control = &c;
  hook_key_filter(c);
}

void detach_control() { _control = nullptr; }

std::shared_ptr<platform::StatusItem> make_status_item() {
  _status_item = platform::new_status_item();
  _status_item->autosave_name = AUTOSAVE_NAME;
  _status_item->visible = true;
  _status_made = true;
  show_icon();
  return _status_item;
}

void remove_status_item() {
  if (!_status_item) return;
  _status_made = false;
  platform::remove_status_item(_status_item);
  _status_item.reset();
}

void set_idle_symbol(const std::string& symbol) { _idle_symbol = symbol; }

}  // namespace mac
