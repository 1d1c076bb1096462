#pragma once
// The Mac's virtual key codes (kVK_*): a key's place on the keyboard, whatever layout types
// through it, so that Command-V is the same key under Hebrew as under English. Letters and
// digits by their place on an ANSI keyboard. The modifier flags an event carries are in
// view.h (EventModifier*) and quartz_events.h (FlagMask*); these are the modifier keys
// themselves, as a key event or a flags-changed event names them.

namespace platform {

inline constexpr int KEY_A = 0;
inline constexpr int KEY_F = 3;
inline constexpr int KEY_Z = 6;
inline constexpr int KEY_X = 7;
inline constexpr int KEY_C = 8;
inline constexpr int KEY_V = 9;
inline constexpr int KEY_T = 17;
inline constexpr int KEY_P = 35;
inline constexpr int KEY_K = 40;
inline constexpr int KEY_N = 45;

inline constexpr int KEY_RETURN = 36;
inline constexpr int KEY_TAB = 48;
inline constexpr int KEY_DELETE = 51;  // backspace
inline constexpr int KEY_ESCAPE = 53;
inline constexpr int KEY_ENTER = 76;   // the keypad's
inline constexpr int KEY_FORWARD_DELETE = 117;
inline constexpr int KEY_LEFT = 123;
inline constexpr int KEY_RIGHT = 124;
inline constexpr int KEY_DOWN = 125;
inline constexpr int KEY_UP = 126;

inline constexpr int KEY_COMMAND = 55;
inline constexpr int KEY_SHIFT = 56;
inline constexpr int KEY_OPTION = 58;
inline constexpr int KEY_CONTROL = 59;
inline constexpr int KEY_RIGHT_SHIFT = 60;

}  // namespace platform
