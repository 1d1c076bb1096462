#include "platform/kit/status_item.h"

#include <algorithm>

#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"

namespace platform {
namespace {

struct StatusBar {
  std::mutex mu;
  std::vector<std::shared_ptr<StatusItem>> items;
};
StatusBar& bar() {
  static auto* b = new StatusBar;
  return *b;
}

}  // namespace

std::shared_ptr<StatusItem> new_status_item() {
  auto item = std::make_shared<StatusItem>();
  std::lock_guard lock(bar().mu);
  bar().items.push_back(item);
  return item;
}

void remove_status_item(const std::shared_ptr<StatusItem>& item) {
  std::lock_guard lock(bar().mu);
  std::erase(bar().items, item);
}

void StatusItem::perform_click() {
  if (menu) {
    // The menu drops from the button, its first item under the pointer's row.
    pop_up_menu(*menu, 0, place.center_x, place.screen.y + place.screen.height - MENU_BAR_HEIGHT);
    return;
  }
  if (action) action();
}

bool symbol_exists(const std::string& name) { return !name.empty(); }

namespace sim {

std::vector<std::shared_ptr<StatusItem>> status_items() {
  std::lock_guard lock(bar().mu);
  return bar().items;
}

void click_status_item(const std::shared_ptr<StatusItem>& item, bool right) {
  main_run_loop().perform([item, right] {
    application::sim::with_current_event(
        right ? application::EventType::rightMouseUp : application::EventType::leftMouseUp,
        [&] {
          if (item->action) item->action();
        });
  });
}

void reset_status_bar() {
  std::lock_guard lock(bar().mu);
  bar().items.clear();
}

}  // namespace sim
}  // namespace platform
