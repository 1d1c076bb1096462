#include "platform/kit/menu.h"

#include <mutex>
#include <stdexcept>

#include "platform/desktop/key_codes.h"
#include "platform/desktop/run_loop.h"

namespace platform {
namespace {

struct Tracking {
  std::mutex mu;
  std::optional<sim::OpenMenu> open;
  std::optional<std::optional<std::size_t>> answer;  // set: closed; inner: the chosen item
  std::optional<std::size_t> sub_answer;             // the item chosen in the submenu, if any
};

Tracking& tracking() {
  static auto* t = new Tracking;
  return *t;
}

bool choosable(const std::vector<MenuItem>& items, std::size_t index) {
  return index < items.size() && !items[index].separator && items[index].enabled;
}

void close_with(std::optional<std::size_t> chosen, std::optional<std::size_t> sub = {}) {
  auto& t = tracking();
  {
    std::lock_guard lock(t.mu);
    if (!t.open) return;
    if (chosen && !choosable(t.open->items, *chosen)) return;
    if (chosen && sub) {
      const auto& submenu = t.open->items[*chosen].submenu;
      if (!submenu || !choosable(submenu->items, *sub)) return;
    } else if (chosen && t.open->items[*chosen].submenu) {
      return;  // an item with a submenu only opens it
    }
    t.answer = chosen;
    t.sub_answer = sub;
  }
  main_run_loop().wake();
}

}  // namespace

bool pop_up_menu(const Menu& menu, std::size_t positioning_item, double x, double y) {
  RunLoop& loop = main_run_loop();
  if (!loop.is_main_thread()) throw std::logic_error("a menu pops up on the main thread only");
  auto& t = tracking();
  {
    std::lock_guard lock(t.mu);
    t.open = sim::OpenMenu{menu.items, x, y, positioning_item, std::nullopt};
    t.answer.reset();
  }
  std::optional<std::size_t> chosen, sub;
  loop.run_in_mode_until(EventTrackingRunLoopMode, [&] {
    std::lock_guard lock(t.mu);
    if (!t.answer) return false;
    chosen = *t.answer;
    sub = t.sub_answer;
    t.open.reset();
    t.answer.reset();
    t.sub_answer.reset();
    return true;
  });
  if (!chosen) {  // the application ended while the menu was open
    std::lock_guard lock(t.mu);
    t.open.reset();
    return false;
  }
  const MenuItem& item = sub ? menu.items[*chosen].submenu->items[*sub] : menu.items[*chosen];
  if (item.action) item.action(item);
  return true;
}

MenuItem* Menu::item_with_tag(int tag) {
  for (auto& item : items)
    if (!item.separator && item.tag == tag) return &item;
  return nullptr;
}

namespace sim {

std::optional<OpenMenu> open_menu() {
  auto& t = tracking();
  std::lock_guard lock(t.mu);
  if (t.answer) return std::nullopt;
  return t.open;
}

bool menu_key(int keycode) {
  auto& t = tracking();
  std::size_t highlighted;
  std::optional<std::size_t> sub;
  {
    std::lock_guard lock(t.mu);
    if (!t.open || t.answer) return false;
    auto& m = *t.open;
    const auto& submenu = m.items[m.highlighted].submenu;
    const auto& shown = m.sub_highlighted && submenu ? submenu->items : m.items;
    std::size_t& at = m.sub_highlighted && submenu ? *m.sub_highlighted : m.highlighted;
    std::size_t n = shown.size();
    if ((keycode == platform::KEY_DOWN || keycode == platform::KEY_UP) && n > 0) {
      std::size_t i = at;
      for (std::size_t step = 0; step < n; ++step) {
        i = keycode == platform::KEY_DOWN ? (i + 1) % n : (i + n - 1) % n;
        if (!shown[i].separator) break;
      }
      at = i;
      return true;
    }
    if (keycode == platform::KEY_RIGHT) {
      if (submenu && !submenu->items.empty() && !m.sub_highlighted) m.sub_highlighted = 0;
      return true;
    }
    if (keycode == platform::KEY_LEFT) {
      m.sub_highlighted.reset();
      return true;
    }
    highlighted = m.highlighted;
    sub = m.sub_highlighted;
  }
  if (keycode == platform::KEY_RETURN || keycode == platform::KEY_ENTER) close_with(highlighted, sub);
  else if (keycode == platform::KEY_ESCAPE) close_with(std::nullopt);
  else return false;
  return true;
}

void choose_menu_item(std::size_t index) { close_with(index); }

void choose_submenu_item(std::size_t index, std::size_t sub_index) { close_with(index, sub_index); }

void reset_menus() {
  auto& t = tracking();
  std::lock_guard lock(t.mu);
  t.open.reset();
  t.answer.reset();
  t.sub_answer.reset();
}

}  // namespace sim
}  // namespace platform
