#pragma once
// The application's spine on the main thread: `run_tray` makes the process a menu-bar
// application, puts the status item in the menu bar and runs the application's run loop until
// it terminates; the status item's picture (`set_status`, `show_icon`); quitting on the
// interrupt signal.
#include <optional>
#include <string>

#include "platform/styled_text.h"

namespace core {
class TextControl;
}

namespace mac {

inline constexpr const char* IDLE_MARK = "orvessa";
inline constexpr const char* PAUSED_SYMBOL = "pause.circle";
inline constexpr const char* AUTOSAVE_NAME = "Kelbrin";
inline constexpr double CLIPBOARD_TICK = 0.5;  // seconds between looks at the clipboard

// Called once, on the thread that becomes the main thread; returns when the application ends.
void run_tray(core::TextControl& control);
// Any thread: queues the drawing of the status item; nothing before it exists.
void set_status(const std::optional<std::string>& text);
// Main thread: draws the status item, idle without a text.
void show_icon(const std::optional<std::string>& text = std::nullopt);
// The status item shows this styled title and no picture (main thread), until show_icon.
void show_title(const platform::AttributedString& title);
// The controller given to run_tray while it runs, or none.
core::TextControl* control();

namespace detail {
// The interrupt's work on the main thread: the status item goes, then the application ends.
void quit_now();
}  // namespace detail

}  // namespace mac
