#pragma once
// Running a clip's or a snippet's text as a command in a Terminal window of its own: a script
// that shows the command, runs it in the user's login shell with their aliases and settings,
// then waits for a space and closes its window.
#include <string>

namespace ui {

// The command text the login shell runs: the command, then `after`, which also runs when
// Control-C stops the command under zsh.
std::string after_command(const std::string& shell, const std::string& command,
                          const std::string& after);

// Writes the script into the per-user temporary folder and opens it in Terminal. Main thread.
void run_in_terminal(const std::string& command);

namespace detail {
// The whole script: `shell` is the user's login shell, `osascript` the program that closes
// the window, `script` the script's own path.
std::string _terminal_script(const std::string& command, const std::string& shell,
                             const std::string& osascript, const std::string& script);
// The text as one single-quoted word of the shell.
std::string _quoted(const std::string& text);
}  // namespace detail

}  // namespace ui
