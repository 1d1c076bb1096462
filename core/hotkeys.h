#pragma once
// The vocabulary of the shortcut settings: double taps of a modifier key, holding Fn, and
// key combinations recorded in the Settings window.
#include <array>
#include <string>
#include <string_view>

namespace core {

struct Hotkey {
  std::string_view value;
  std::string_view label;
};

// Every plain shortcut value with its label, in the order the Settings window lists them.
inline constexpr std::array<Hotkey, 10> HOTKEYS{{
    {"off", "Off"},
    {"shift_l", "Left Shift twice"},
    {"shift_r", "Right Shift twice"},
    {"ctrl_l", "Left Control twice"},
    {"ctrl_r", "Right Control twice"},
    {"alt_l", "Left Option twice"},
    {"alt_r", "Right Option twice"},
    {"cmd_l", "Left Command twice"},
    {"cmd_r", "Right Command twice"},
    {"fn", "Hold \U0001F310 Fn while speaking"},
}};

// Modifier flags summed into the mask of a recorded combination
// ("combo:" mask ":" key code ":" label).
inline constexpr long COMBO_SHIFT = 131072;
inline constexpr long COMBO_CONTROL = 262144;
inline constexpr long COMBO_OPTION = 524288;
inline constexpr long COMBO_COMMAND = 1048576;

bool is_hotkey(std::string_view value);  // one of the plain values of HOTKEYS
// A recorded combination: text that begins "combo:" and holds at least three ":".
bool is_combo(std::string_view value);
// What the Settings and welcome windows show for a shortcut value: a combination's own label,
// else the HOTKEYS label, else the value itself.
std::string hotkey_label(std::string_view value);

}  // namespace core
