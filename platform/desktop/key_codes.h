#pragma once
// The Mac's virtual key codes (kVK_*): a key's place on the keyboard, whatever layout types
// through it, so that Command-V is the same key under Hebrew as under English. Letters, digits
// and marks by their place on an ANSI keyboard. The modifier flags an event carries are in
// view.h (EventModifier*) and quartz_events.h (FlagMask*); these are the modifier keys
// themselves, as a key event or a flags-changed event names them.

namespace platform {

inline constexpr int KEY_A = 0;
inline constexpr int KEY_F = 3;
inline constexpr int KEY_H = 4;
inline constexpr int KEY_Z = 6;
inline constexpr int KEY_X = 7;
inline constexpr int KEY_C = 8;
inline constexpr int KEY_V = 9;
inline constexpr int KEY_Q = 12;
inline constexpr int KEY_E = 14;
inline constexpr int KEY_T = 17;
inline constexpr int KEY_O = 31;
inline constexpr int KEY_P = 35;
inline constexpr int KEY_L = 37;
inline constexpr int KEY_K = 40;
inline constexpr int KEY_N = 45;

inline constexpr int KEY_1 = 18;
inline constexpr int KEY_2 = 19;
inline constexpr int KEY_3 = 20;
inline constexpr int KEY_4 = 21;
inline constexpr int KEY_6 = 22;
inline constexpr int KEY_5 = 23;
inline constexpr int KEY_9 = 25;
inline constexpr int KEY_7 = 26;
inline constexpr int KEY_8 = 28;

inline constexpr int KEY_SEMICOLON = 41;
inline constexpr int KEY_COMMA = 43;
inline constexpr int KEY_GRAVE = 50;  // ` and ~, beside 1

inline constexpr int KEY_RETURN = 36;
inline constexpr int KEY_TAB = 48;
inline constexpr int KEY_SPACE = 49;
inline constexpr int KEY_DELETE = 51;  // backspace
inline constexpr int KEY_ESCAPE = 53;
inline constexpr int KEY_ENTER = 76;   // the keypad's
inline constexpr int KEY_HOME = 115;
inline constexpr int KEY_PAGE_UP = 116;
inline constexpr int KEY_FORWARD_DELETE = 117;
inline constexpr int KEY_END = 119;
inline constexpr int KEY_PAGE_DOWN = 121;
inline constexpr int KEY_LEFT = 123;
inline constexpr int KEY_RIGHT = 124;
inline constexpr int KEY_DOWN = 125;
inline constexpr int KEY_UP = 126;

inline constexpr int KEY_F1 = 122;
inline constexpr int KEY_F2 = 120;
inline constexpr int KEY_F3 = 99;
inline constexpr int KEY_F4 = 118;
inline constexpr int KEY_F5 = 96;
inline constexpr int KEY_F6 = 97;
inline constexpr int KEY_F7 = 98;
inline constexpr int KEY_F8 = 100;
inline constexpr int KEY_F9 = 101;
inline constexpr int KEY_F10 = 109;
inline constexpr int KEY_F11 = 103;
inline constexpr int KEY_F12 = 111;

inline constexpr int KEY_RIGHT_COMMAND = 54;
inline constexpr int KEY_COMMAND = 55;
inline constexpr int KEY_SHIFT = 56;
inline constexpr int KEY_CAPS_LOCK = 57;
inline constexpr int KEY_OPTION = 58;
inline constexpr int KEY_CONTROL = 59;
inline constexpr int KEY_RIGHT_SHIFT = 60;
inline constexpr int KEY_RIGHT_OPTION = 61;
inline constexpr int KEY_RIGHT_CONTROL = 62;
inline constexpr int KEY_FUNCTION = 63;  // fn, the globe key

}  // namespace platform
