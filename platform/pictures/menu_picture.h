#pragma once
// A picture of a menu as the Mac shows it popped up: its items one a row on the menu's light
// material, ticks, key equivalents, submenu arrows, separators and the highlighted row, laid
// out from the right in a right-to-left menu. Drawn as a view tree of labels and boxes, so the
// picture's record checks as a window's does. On the main thread.
#include <cstddef>
#include <optional>

#include "platform/kit/menu.h"
#include "platform/pictures/window_picture.h"

namespace platform::pictures {

Picture draw_menu(const Menu& menu, std::optional<std::size_t> highlighted, int scale = 1);

}  // namespace platform::pictures
