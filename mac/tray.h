#pragma once
// The back end's side of the menu-bar application: the controller it was given (`_control`),
// the key filter wired to it, and the status item with its picture (`set_status`, `show_icon`).
// The menu-bar application itself (`run_tray`, its menu and timers) belongs to the interface,
// which sets these up on the main thread as it starts.
#include <memory>
#include <optional>
#include <string>

#include "platform/kit/styled_text.h"
namespace platform {
class StatusItem;
}

namespace core {
class TextControl;
}

namespace mac {

inline constexpr const char* IDLE_MARK = "orvessa";
inline constexpr const char* PAUSED_SYMBOL = "pause.circle";
inline constexpr const char* AUTOSAVE_NAME = "Kelbrin";

// Main thread: keeps the controller for the back end's listeners, pop-ups and notification
// clicks, and gives the key filter its view of the controller and the pop-ups.
void attach_control(core::TextControl& control);
// Once the run is over: nothing reaches the controller through the back end any more.
void detach_control();
// The controller given to run_tray while it runs, or none.
core::TextControl* control();
// Whether Orvessa is paused (the controller's switch; false without a controller). Any thread.
bool paused();

// Main thread: the variable-length status item with its autosave name, visible and drawn.
std::shared_ptr<platform::StatusItem> make_status_item();
// Main thread: the status item leaves the menu bar; set_status does nothing afterwards.
void remove_status_item();
// Main thread: what the idle item shows, IDLE_MARK or an SF Symbol's name.
void set_idle_symbol(const std::string& symbol);

// Any thread: queues the drawing of the status item; nothing before it exists.
void set_status(const std::optional<std::string>& text);
// Main thread: draws the status item, idle without a text.
void show_icon(const std::optional<std::string>& text = std::nullopt);
// The status item shows this styled title and no picture (main thread), until show_icon.
void show_title(const platform::AttributedString& title);

}  // namespace mac
