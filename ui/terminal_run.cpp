#include "ui/terminal_run.h"

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"

namespace ui {
namespace {

constexpr std::size_t TITLE_MAX = 60;
constexpr const char* DEFAULT_SHELL = "/bin/zsh";
constexpr const char* PAUSE_SHELL = "/bin/zsh -fc";
constexpr const char* ESC = "\x1b";

// Closes every Terminal window whose front tab runs on the terminal device given.
constexpr const char* CLOSE_WINDOW_SCRIPT =
    "on run argv\n"
    "delay 0.2\n"
    "tell application \"Terminal\" to close (every window whose selected tab's tty is item 1 of argv)\n"
    "end run";

// What follows the command: a dim prompt, keys read until a space, then the window closed by
// a detached osascript run that outlives the shell.
std::string pause_line(const std::string& osascript) {
  std::string line = "print -n '\\n";
  line += ESC;
  line += "[2m[Press space to close]";
  line += ESC;
  line += "[0m'; while read -rsk1 key && [[ $key != ' ' ]]; do :; done; ";
  line += detail::_quoted(osascript);
  line += " -e ";
  line += detail::_quoted(CLOSE_WINDOW_SCRIPT);
  line += " \"$TTY\" >/dev/null 2>&1 &!";
  return line;
}

}  // namespace

namespace detail {

std::string _quoted(const std::string& text) {
  return "'" + base::text::replace_all(text, "'", "'\\''") + "'";
}

std::string _terminal_script(const std::string& command, const std::string& shell,
                             const std::string& osascript, const std::string& script) {
  const std::string trimmed = base::text::strip(command);
  const std::string title =
      trimmed.empty() ? "" : base::text::slice(base::text::split(trimmed, "\n").front(), 0, long(TITLE_MAX));
  const std::string pause = std::string(PAUSE_SHELL) + " " + _quoted(pause_line(osascript));
  std::string title_line = ESC;
  title_line += "]0;Orvessa: ";
  title_line += title;
  title_line += "\a";
  std::string bold = ESC;
  bold += "[1m";
  bold += trimmed;
  bold += ESC;
  bold += "[0m";
  std::string s = "#!/bin/zsh\n";
  s += "rm -f " + _quoted(script) + "\n";
  s += "clear\n";
  s += "printf '%s' " + _quoted(title_line) + "\n";
  s += "printf '%s\\n' " + _quoted(bold) + "\n";
  s += "cd ~\n";
  s += "SHELL_SESSIONS_DISABLE=1 exec " + _quoted(shell) + " -l -i -c " +
       _quoted(after_command(shell, trimmed, pause)) + "\n";
  return s;
}

}  // namespace detail

std::string after_command(const std::string& shell, const std::string& command,
                          const std::string& after) {
  if (std::filesystem::path(shell).filename() == "zsh")
    return "{\n" + command + "\n} always {\nTRY_BLOCK_INTERRUPT=0\n" + after + "\n}";
  return command + "\n" + after;
}

void run_in_terminal(const std::string& command) {
  const char* shell = std::getenv("SHELL");
  try {
    // Made exclusively in the user's own temporary folder: nobody else can have put a file of
    // that name there first.
    const auto script = base::files::create_exclusive(platform::temporary_directory(),
                                                      "kelbrin-run-", ".command", 0700);
    base::files::write_atomic(
        script,
        detail::_terminal_script(command, shell && *shell ? shell : DEFAULT_SHELL,
                                 platform::program_path("/usr/bin/osascript"), script.string()),
        0700);
    const std::string open = platform::program_path("/usr/bin/open");
    platform::spawn_detached(open, {open, "-a", "Terminal", script.string()});
  } catch (const std::exception& e) {
    base::log::failed("Running in Terminal failed", e);
  }
}

}  // namespace ui
