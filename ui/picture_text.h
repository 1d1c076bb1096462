#pragma once
// The text in a picture: a clip's picture, or an area of the screen the user drags over, read
// by the configured cloud model or else by the system's text recognition.
#include <filesystem>
#include <functional>
#include <string>

namespace ui {

inline constexpr double WARM_VISION_AFTER = 5;  // seconds after start
inline constexpr int WARM_PICTURE_SIDE = 32;

// The system recogniser's lines, one per line; "" when nothing reads. Not on the main thread.
std::string _image_text(const std::filesystem::path& picture);
// By the cloud model when one is set up with a key, else (or when it fails) by the system.
// Not on the main thread.
std::string _read_image(const std::filesystem::path& picture);
// Reads a blank picture once, so the recogniser's models are loaded before the user's first
// picture. On a thread of its own.
void _warm_vision();
// The user drags over an area of the screen; its text goes to `found` (on a thread of its own),
// a blank one sounds the beep, Esc does nothing. Without the screen recording permission,
// the system's request for it and nothing more.
void grab_text(std::function<void(const std::string&)> found);

}  // namespace ui
