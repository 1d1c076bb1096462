#pragma once
// Text Input Source Services: the keyboard input sources enabled, the current one, selecting
// one, the distributed notification of a change, and what a key types on the current source
// (UCKeyTranslate over the source's layout).
//
// The simulated Mac starts with the US layout alone, enabled and current. The notification is
// delivered on the main run loop, as the distributed notification center does with the
// deliver-immediately behaviour.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::tis {

inline constexpr const char* SELECTED_KEYBOARD_INPUT_SOURCE_CHANGED =
    "com.apple.Carbon.TISNotifySelectedKeyboardInputSourceChanged";
inline constexpr const char* US_LAYOUT = "com.apple.keylayout.US";

struct InputSource;
using InputSourceRef = std::shared_ptr<const InputSource>;

InputSourceRef copy_current_keyboard_input_source();
// TISCreateInputSourceList with no filter: the enabled sources, or every installed one.
std::vector<InputSourceRef> create_input_source_list(bool include_all_installed);
// TISSelectInputSource; false when the source is not enabled.
bool select_input_source(const InputSourceRef& source);
// kTISPropertyInputSourceID; none when the source gives no readable id.
std::optional<std::string> input_source_id(const InputSourceRef& source);

// The selection-changed notification: fn runs on the main run loop after each change, for as
// long as the token lives.
using Observer = std::shared_ptr<void>;
Observer observe_selected_source_changes(std::function<void()> fn);

// The text a key types on the current source, with or without Shift; empty for a key that
// types nothing.
std::u16string translate_key(int keycode, bool shift);
// What a key types on the US layout, whatever source is current.
std::optional<char> us_character(int keycode, bool shift);
// The US key that types a character, and whether it needs Shift.
std::optional<std::pair<int, bool>> us_key_for(char c);

namespace sim {

// Back to the US layout alone.
void reset();
// The sources enabled, in order; the first becomes current when the current one is not
// among them. Each id not known as a layout types as the US layout until given a map.
void set_enabled(const std::vector<std::string>& ids);
// What a layout's keys type: each character of the US layout replaced by map(c) when it gives
// one (the US key positions are the hardware's; a layout is a character map over them).
void set_layout_map(const std::string& id, std::function<std::optional<char32_t>(char32_t)> map);
// The user picking a source from the menu bar.
void select_by_hand(const std::string& id);
std::string current_id();
// Every selection made through select_input_source, by id.
std::vector<std::string> selections();

}  // namespace sim

}  // namespace platform::tis
