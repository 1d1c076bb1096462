#pragma once
// Arranging the front window of another application from the keyboard: Control-arrow steps it
// into the neighbouring half of a display or onto the neighbouring display, and the maximize
// chord makes it fill its display's visible area or puts it back, through Accessibility. The
// key filter queues both on the main thread.
#include <optional>
#include <utility>
#include <vector>

#include "core/window_slots.h"
#include "platform/desktop/accessibility.h"

namespace mac {

// -1 left, +1 right. Main thread.
void move_window(int step);
// Fills the front window's display, or restores the frame it had before. Main thread.
void maximize_window();

// The screens' visible frames (without the menu bar and the Dock) in Accessibility points,
// each number truncated, the first screen first. Main thread.
std::vector<core::Rect> _displays();
// The front application's focused window and its frame; none for this program's own windows.
std::pair<platform::ax::Element, std::optional<core::Rect>> _front_window();
// Sets the window's size and position, twice at most until it lands within 2 points, and
// brings the pointer to the middle of the rectangle.
void _place(const platform::ax::Element& window, const core::Rect& rect);

}  // namespace mac
