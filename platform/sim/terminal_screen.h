#pragma once
// The simulated Mac in a terminal: the desktop drawn as text (the front application and its
// focused field with the caret, the input source, the menu-bar item, pop-ups and menus, alerts
// and notifications) and the terminal's keys entered as hardware key events on the US key
// that types each character, so that the current input source decides what letter they make.
//
// The program's own windows show as text panels under the desktop (window_screen.h); while
// the program is in front, the keys go to its key window.
//
// Keys: characters as typed; Backspace deletes; Return; Tab and Shift-Tab; Esc; the arrows; Ctrl-Z is
// ⌘Z (undo); Ctrl-Space switches the input source between English and Hebrew; F1 to F8 tap a
// modifier twice (left and right Shift, Control, Option, Command, in that order); F9 clicks the
// menu-bar item and F10 the latest notification; Alt held over the digits of a number (Alt-1
// Alt-5 for 15) presses the key window's button of that number once another key comes or, on
// the terminal, Alt has rested a moment; Ctrl-P writes a picture of each open window of the
// program into the sim folder's pictures/ and names the files (on the screen, or on standard
// output when piped); Ctrl-C (the interrupt) or Ctrl-D quits.
#include <functional>
#include <string>

namespace platform::terminal {

// What the program runs on a double tap of each of F1 to F8's modifiers (index 0 for F1), for
// the help line; the program sets it, on any thread. Without it the help names the keys only.
void set_function_key_help(std::function<std::string(int index)> help);

// Whether the program has work under way that no processor time shows, such as a chat answer
// on its way from a model; piped keys wait for it (a minute at most), and for the main thread to
// have run what that work queued for it, before printing. Set on any thread; called on the
// thread that types the keys, so it must not wait for the main thread.
void set_work_pending(std::function<bool()> pending);

// Whether the program is about to offer a suggestion at the caret (it waits for a pause in the
// typing first, which takes no processor time); a piped Tab, which would take it, waits for it.
// Set on any thread; called on the thread that types the keys.
void set_suggestion_pending(std::function<bool()> pending);

// A desktop to type in: when no application in front has a focused text field, a text editor
// with an empty one, where Return breaks the line; the US and Hebrew layouts enabled, US current.
void prepare_desktop();

// Interactive: draws the desktop and feeds the terminal's keys until Ctrl-D; `quit` is called
// on the main thread then. The terminal is put back as it was when the process ends.
void attach_screen(std::function<void()> quit);

// Puts the terminal back as it was before attach_screen; nothing when it was not changed.
void detach_screen();

// Piped: once the program's start-up is over, with the text editor's field in front of any window
// the program opened meanwhile (the first start's walkthrough), types standard input's keys in
// order, waiting after each word for the program to finish with it, after F9 for the menu-bar
// item's menu and before a Tab for the suggestion on its way, then prints the focused field's text
// on a line of its own, then the open windows' panels when there are any, and calls `quit` on the
// main thread.
void attach_pipe(std::function<void()> quit);

}  // namespace platform::terminal
