#include "mac/fixes_menu.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "base/clock.h"
#include "base/text.h"
#include "core/daemon.h"
#include "core/live_correction.h"
#include "mac/dispatch.h"
#include "mac/first_screen.h"
#include "mac/interface.h"
#include "mac/tray.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/menu.h"

namespace mac {
namespace {

constexpr std::string_view KEEP = "Keep \u201C{}\u201D";
constexpr double ROW = 22, GAP = 4;

std::string keep_title(const std::string& word) {
  return base::text::replace_all(tr(std::string(KEEP)), "{}", word);
}

bool ascii(const std::string& word) {
  for (unsigned char c : word)
    if (c >= 0x80) return false;
  return true;
}

// The word's rectangle: the character at `start`, moved to its left edge for an ASCII word
// (other scripts may run right to left, where the right edge is where the word starts).
std::optional<ScreenRect> word_rect(const core::FieldRef& field, const std::string& word,
                                    std::optional<long> start) {
  if (!start) return std::nullopt;
  auto rect = _caret_rect(field, false, *start);
  if (rect && ascii(word)) rect->x -= rect->width;
  return rect;
}

// The fixes pop-up: the state the key filter and the mouse listener read on their threads,
// and the panel, which only the main thread touches.
struct Fixes {
  std::mutex mu;
  std::shared_ptr<FixesState> state;
  std::optional<ScreenRect> frame;
  std::shared_ptr<platform::Panel> panel;  // main thread
};
Fixes& fixes() {
  static auto* f = new Fixes;
  return *f;
}

void highlight(FixesState& state) {
  for (std::size_t i = 0; i < state.items.size(); ++i) {
    auto& button = *state.items[i];
    button.corner_radius = 4;
    bool on = i == state.index;
    button.background = on ? "selectedContentBackgroundColor" : "clear";
    button.text_color = on ? "selectedMenuItemTextColor" : "labelColor";
  }
}

void accept_fix(const std::string& value) {
  std::shared_ptr<FixesState> state = detail::_fixes_state();
  if (!state) return;
  hide_fixes();
  core::start_daemon("kelbrin_fix", [pick = state->pick, value] {
    try {
      if (pick) pick(value);
    } catch (const std::exception&) {
      // The callback's own failure: the pop-up is gone and the user types on.
    }
  });
}

void show_on_main(const ScreenRect& rect, const std::vector<MenuEntry>& entries, Pick pick) {
  auto& f = fixes();
  if (!f.panel) {
    f.panel = platform::Panel::make(platform::StyleBorderless | platform::StyleNonactivatingPanel);
    f.panel->opaque = false;
    f.panel->background = "clearColor";
    f.panel->has_shadow = true;
    f.panel->level = platform::StatusWindowLevel;
    f.panel->becomes_key_only_if_needed = true;
    f.panel->material = 5;
    f.panel->effect_state = 1;
    f.panel->corner_radius = 6;
    f.panel->clips = true;
  }
  auto state = std::make_shared<FixesState>();
  state->entries = entries;
  state->pick = std::move(pick);
  f.panel->remove_buttons();
  double widest = 0;
  for (const MenuEntry& entry : entries) {
    auto button = platform::Button::make();
    button->title = entry->first;
    button->represented_object = entry->second;
    button->bordered = false;
    button->font = "menu";
    button->alignment = "left";
    button->action = [](platform::Button& b) { accept_fix(b.represented_object); };
    button->size_to_fit();
    widest = std::max(widest, button->frame().width);
    state->items.push_back(button);
  }
  double width = widest + 24, height = ROW * double(entries.size()) + 10;
  for (std::size_t n = 0; n < state->items.size(); ++n) {
    state->items[n]->set_frame({12, height - 5 - ROW * double(n + 1), width - 24, ROW});
    f.panel->add_button(state->items[n]);
  }
  double h = first_screen_height();
  double x = rect.x, y = h - rect.y - rect.height - GAP - height;
  double px = rect.x, py = h - rect.y - rect.height;
  for (const auto& screen : platform::screens()) {
    if (px >= screen.x && px < screen.x + screen.width && py >= screen.y &&
        py < screen.y + screen.height) {
      // The simulated screens have no menu bar or Dock: the visible frame is the whole screen.
      if (y < screen.y) y = h - rect.y + GAP;
      break;
    }
  }
  f.panel->set_frame({x, y, width, height});
  highlight(*state);
  {
    std::lock_guard lock(f.mu);
    f.frame = ScreenRect{x, h - y - height, width, height};
    f.state = state;
  }
  f.panel->order_front_regardless();
}

}  // namespace

std::optional<std::string> pick_spelling(const core::FieldRef& field, const std::string& word,
                                         const std::vector<std::string>& fixes,
                                         std::optional<long> start) {
  auto rect = word_rect(field, word, start);
  if (!rect) rect = _caret_rect(field, true);
  std::vector<MenuEntry> entries;
  for (const std::string& fix : fixes) entries.emplace_back(std::make_pair(fix, fix));
  entries.emplace_back(std::nullopt);
  entries.emplace_back(std::make_pair(keep_title(word), word));
  return _menu_pick(rect, entries);
}

void show_fixes(const core::FieldRef& field, const std::string& word,
                const std::vector<std::string>& fix_list, std::optional<long> start, Pick pick) {
  auto rect = word_rect(field, word, start);
  if (!rect) return;
  std::vector<MenuEntry> entries;
  for (const std::string& fix : fix_list) entries.emplace_back(std::make_pair(fix, fix));
  entries.emplace_back(std::make_pair(keep_title(word), word));
  _on_main([rect = *rect, entries, pick = std::move(pick)]() mutable {
    show_on_main(rect, entries, std::move(pick));
  });
}

void hide_fixes() {
  auto& f = fixes();
  std::lock_guard lock(f.mu);
  f.state.reset();
  if (!f.frame) return;
  f.frame.reset();
  _on_main([] {
    if (fixes().panel) fixes().panel->order_out();
  });
}

bool fixes_shown() {
  auto& f = fixes();
  std::lock_guard lock(f.mu);
  return f.state && f.frame;
}

bool fixes_contains(double x, double y) {
  auto& f = fixes();
  std::lock_guard lock(f.mu);
  if (!f.frame) return false;
  const ScreenRect& r = *f.frame;
  return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

namespace detail {

std::shared_ptr<FixesState> _fixes_state() {
  std::lock_guard lock(fixes().mu);
  return fixes().state;
}

std::optional<ScreenRect> _fixes_frame() {
  std::lock_guard lock(fixes().mu);
  return fixes().frame;
}

void _fixes_key(int keycode, const std::shared_ptr<FixesState>& expected) {
  std::shared_ptr<FixesState> state = _fixes_state();
  if (!state || state != expected || state->entries.empty()) return;
  std::size_t n = state->entries.size();
  if (keycode == platform::KEY_DOWN || keycode == platform::KEY_UP) {
    state->index = keycode == platform::KEY_DOWN ? (state->index + 1) % n : (state->index + n - 1) % n;
    highlight(*state);
  } else if (keycode == platform::KEY_RETURN || keycode == platform::KEY_ENTER) {
    accept_fix(state->entries[state->index]->second);
  } else if (keycode == platform::KEY_ESCAPE) {
    if (auto* c = control()) core::drop_fixes(*c);
    hide_fixes();
  }
}

std::shared_ptr<platform::Panel> _fixes_panel() { return fixes().panel; }

}  // namespace detail

std::optional<std::string> _menu_pick(const std::optional<ScreenRect>& rect,
                                      const std::vector<MenuEntry>& entries) {
  if (platform::main_run_loop().is_main_thread())
    throw std::logic_error("the pick menu blocks, so never on the main thread");
  struct Picked {
    std::mutex mu;
    std::optional<std::string> value;
    base::Event closed;
  };
  auto picked = std::make_shared<Picked>();
  _on_main([picked, rect, entries] {
    struct Closed {
      Picked& p;
      ~Closed() { p.closed.set(); }
    } closed{*picked};
    platform::Menu menu;
    menu.autoenables_items = false;
    for (const MenuEntry& entry : entries) {
      platform::MenuItem item;
      if (!entry) {
        item.separator = true;
      } else {
        item.title = entry->first;
        item.represented_object = entry->second;
        item.action = [picked](const platform::MenuItem& chosen) {
          std::lock_guard lock(picked->mu);
          picked->value = chosen.represented_object;
        };
      }
      menu.items.push_back(std::move(item));
    }
    double h = first_screen_height(), x, y;
    if (rect) {
      x = rect->x;
      y = h - rect->y - rect->height - GAP;
    } else {
      auto [mx, my] = platform::quartz::mouse_location();
      x = mx;
      y = h - my;
    }
    platform::pop_up_menu(menu, 0, x, y);
  });
  picked->closed.wait(-1);
  std::lock_guard lock(picked->mu);
  return picked->value;
}
}  // namespace mac
