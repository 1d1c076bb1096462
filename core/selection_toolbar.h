#pragma once
// The small bar of AI buttons shown over text the user selects with the mouse in another
// application; a button runs the same action as the matching shortcut.
#include "core/backend_types.h"

namespace core {

class TextControl;

inline constexpr double DRAG_DISTANCE = 8;          // points, horizontal plus vertical
inline constexpr double DOUBLE_CLICK_DISTANCE = 6;  // points between the two releases

// Every left-button release (mouse listener); returns at once.
void selected_by_mouse(TextControl& c, double x, double y);
// The buttons of the current toolbar mode, as (label, action name).
Combos toolbar_actions();

}  // namespace core
