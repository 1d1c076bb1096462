#include "platform/status_item.h"

#include <algorithm>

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

bool symbol_exists(const std::string&) { return false; }

namespace sim {

std::vector<std::shared_ptr<StatusItem>> status_items() {
  std::lock_guard lock(bar().mu);
  return bar().items;
}

void reset_status_bar() {
  std::lock_guard lock(bar().mu);
  bar().items.clear();
}

}  // namespace sim
}  // namespace platform
