#pragma once
// The items the program's menus share.
#include "platform/kit/menu.h"

namespace ui {

// A separator line between groups of items.
inline platform::MenuItem separator() {
  platform::MenuItem item;
  item.separator = true;
  return item;
}

}  // namespace ui
