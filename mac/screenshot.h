#pragma once
// A picture of what the screen shows under the chat window, for the chat's lookAtScreen.
#include <optional>
#include <string>

#include "platform/kit/image.h"

namespace mac {

// The longest side of a picture sent to a model.
inline constexpr int PNG_CAP = 1568;

// PNG bytes of every window under the chat window (the whole screen while it is closed);
// nothing without the Screen Recording permission, which is never asked for here, or when no
// picture was made in time.
std::optional<std::string> look_at_screen();

// PNG bytes of the image scaled down so that neither side exceeds `cap` pixels. On the main
// thread, as AppKit's drawing is.
std::string _png(const platform::Image& image, int cap = PNG_CAP);

}  // namespace mac
