#pragma once
// The simulated Mac in a terminal: the desktop drawn as text (the front application and its
// focused field with the caret, the input source, the menu-bar item, pop-ups and menus, alerts
// and notifications) and the terminal's keys entered as hardware key events on the US key
// that types each character, so that the current input source decides what letter they make.
//
// Keys: characters as typed; Backspace deletes; Return; Tab; Esc; the arrows; Ctrl-Z is
// ⌘Z (undo); Ctrl-Space switches the input source between English and Hebrew; Ctrl-C (the
// interrupt) or Ctrl-D quits.
#include <functional>

namespace platform::terminal {

// A desktop to type in: when no application in front has a focused text field, a text editor
// with an empty one; the US and Hebrew layouts enabled, US current.
void prepare_desktop();

// Interactive: draws the desktop and feeds the terminal's keys until Ctrl-D; `quit` is called
// on the main thread then. The terminal is put back as it was when the process ends.
void attach_screen(std::function<void()> quit);

// Puts the terminal back as it was before attach_screen; nothing when it was not changed.
void detach_screen();

// Piped: types standard input's keys in order, waiting after each word for the program to
// finish with it, then prints the focused field's text on a line of its own and calls `quit`
// on the main thread.
void attach_pipe(std::function<void()> quit);

}  // namespace platform::terminal
