#include "platform/menu.h"

#include <mutex>
#include <stdexcept>

#include "platform/run_loop.h"

namespace platform {
namespace {

struct Tracking {
  std::mutex mu;
  std::optional<sim::OpenMenu> open;
  std::optional<std::optional<std::size_t>> answer;  // set: closed; inner: the chosen item
};

Tracking& tracking() {
  static auto* t = new Tracking;
  return *t;
}

void close_with(std::optional<std::size_t> chosen) {
  auto& t = tracking();
  {
    std::lock_guard lock(t.mu);
    if (!t.open) return;
    if (chosen && (*chosen >= t.open->items.size() || t.open->items[*chosen].separator ||
                   !t.open->items[*chosen].enabled))
      return;
    t.answer = chosen;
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
    t.open = sim::OpenMenu{menu.items, x, y, positioning_item};
    t.answer.reset();
  }
  std::optional<std::size_t> chosen;
  loop.run_in_mode_until(EventTrackingRunLoopMode, [&] {
    std::lock_guard lock(t.mu);
    if (!t.answer) return false;
    chosen = *t.answer;
    t.open.reset();
    t.answer.reset();
    return true;
  });
  if (!chosen) return false;
  const MenuItem& item = menu.items[*chosen];
  if (item.action) item.action(item);
  return true;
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
  {
    std::lock_guard lock(t.mu);
    if (!t.open || t.answer) return false;
    auto& m = *t.open;
    std::size_t n = m.items.size();
    if (keycode == 125 || keycode == 126) {
      std::size_t i = m.highlighted;
      for (std::size_t step = 0; step < n; ++step) {
        i = keycode == 125 ? (i + 1) % n : (i + n - 1) % n;
        if (!m.items[i].separator) break;
      }
      m.highlighted = i;
      return true;
    }
    highlighted = m.highlighted;
  }
  if (keycode == 36 || keycode == 76) close_with(highlighted);
  else if (keycode == 53) close_with(std::nullopt);
  else return false;
  return true;
}

void choose_menu_item(std::size_t index) { close_with(index); }

void reset_menus() {
  auto& t = tracking();
  std::lock_guard lock(t.mu);
  t.open.reset();
  t.answer.reset();
}

}  // namespace sim
}  // namespace platform
