#pragma once
// The menu bar's status items (NSStatusBar, NSStatusItem): a variable-length item whose button
// shows a picture or a title and sends its action on a click. On the main thread only.
//
// The simulated Mac has no menu bar: it keeps the items for tests and the terminal screen.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/styled_text.h"

namespace platform {

class StatusItem {
 public:
  std::string autosave_name;
  bool visible = false;
  // The button: an image by name (empty for none) and a title.
  std::string image;
  std::string title;
  // attributedTitle: the title in colours and fonts of its own, when set.
  std::optional<AttributedString> attributed_title;
  std::function<void()> action;  // sent on left and right mouse up
};

// [NSStatusBar.systemStatusBar statusItemWithLength:NSVariableStatusItemLength].
std::shared_ptr<StatusItem> new_status_item();
// removeStatusItem:
void remove_status_item(const std::shared_ptr<StatusItem>& item);

// Whether the system has an SF Symbol by that name (imageWithSystemSymbolName:). The simulated
// Mac has none.
bool symbol_exists(const std::string& name);

namespace sim {
std::vector<std::shared_ptr<StatusItem>> status_items();
void reset_status_bar();
}  // namespace sim

}  // namespace platform
