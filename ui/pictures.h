#pragma once
// The program's pictures: its mark in the menu bar and on windows and SF Symbols. On the main
// thread.
#include <memory>
#include <string>

#include "platform/kit/image.h"

namespace ui {

// What the idle menu bar shows: the mark, or the symbol shown while paused.
inline constexpr const char* IDLE_MARK = "orvessa";
inline constexpr const char* PAUSED_SYMBOL = "pause.circle";

namespace detail {
// The mark by name ("menubar" or "menubar-blink"): an 18-point template image holding its 1x
// and 2x files from the resource folder, or none when either file is missing.
std::shared_ptr<platform::Image> _mark(const std::string& name = "menubar");
// The application's face at `size` points: the mark, or the "keyboard.fill" symbol without it.
std::shared_ptr<platform::Image> _mark_icon(double size);
// The SF Symbol at `size` points, regular weight, without an accessibility description.
std::shared_ptr<platform::Image> _symbol(const std::string& name, double size);
}  // namespace detail

}  // namespace ui
