#pragma once
// AppKit's cursors (NSCursor) that the program's views ask for, by name.
#include <optional>
#include <string>

namespace platform::cursor {

inline constexpr const char* Crosshair = "crosshair";
inline constexpr const char* PointingHand = "pointingHand";
inline constexpr const char* ResizeLeftRight = "resizeLeftRight";
// frameResizeCursorFromPosition:inDirections: where the system has it (macOS 15 and later),
// else none. The simulated Mac, at its default version, has it.
std::optional<std::string> frame_resize(int position, int directions);

}  // namespace platform::cursor
