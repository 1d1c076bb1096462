#pragma once
// System colours that follow the user's settings or the appearance, beyond the label colours
// of view.h: each carries its AppKit name, with the components of the default (blue accent,
// light appearance).
#include "platform/kit/view.h"

namespace platform {

// controlAccentColor: the accent the user chose in System Settings.
inline constexpr Color CONTROL_ACCENT_COLOR{0, 0.478, 1, 1, "controlAccentColor"};
// textBackgroundColor: behind editable text.
inline constexpr Color TEXT_BACKGROUND_COLOR{1, 1, 1, 1, "textBackgroundColor"};

}  // namespace platform
