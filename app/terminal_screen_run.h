#pragma once
// The Orvessa program on a pseudo-terminal, as run.sh starts it in a terminal, for the tests that
// type at its screen and read back what it draws.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/process.h"
#include "testing/eventually.h"

namespace app {

// The terminal's F6: Right Option tapped twice, the chat's default shortcut.
inline constexpr const char* CHAT_KEY = "\x1b[17~";

// The program on a pseudo-terminal, as run.sh starts it in a terminal: the keys typed burst by
// burst, each key once the program has drawn what the last one did, the screen read until
// `wanted` shows, then `leave` (given the terminal and the program's process; Ctrl-D when
// none) and what the program draws until it ends.
// Keys typed at the terminal in a burst, and what the screen shows before the next keys go
// (whatever it draws next when empty).
struct Typed {
  std::string keys;
  std::string shown;
};

inline std::string terminal_screen_until(const base::ProcessOptions& o,
                                  const std::vector<Typed>& bursts,
                                  const std::string& wanted,
                                  const std::function<void(int terminal, pid_t program)>& leave = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!o.env_set.contains(name) &&
        std::find(o.env_unset.begin(), o.env_unset.end(), name) == o.env_unset.end())
      env.push_back(entry);
  }
  for (const auto& [name, value] : o.env_set) env.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (const auto& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int master = -1;
  struct winsize size {};
  size.ws_row = 60;
  size.ws_col = 160;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  std::string screen;
  bool ended = false;
  // Reads what the program draws until `shown` holds for it, or the program ends.
  auto read_until = [&](const std::function<bool()>& shown) {
    return ::testing::eventually([&] {
      struct pollfd p {master, POLLIN, 0};
      while (!ended && ::poll(&p, 1, 0) > 0) {
        char buf[8192];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
          ended = true;
          break;
        }
        screen.append(buf, std::size_t(n));
      }
      return ended || shown();
    });
  };
  // Until something new is drawn: the program has taken the key.
  auto read_change = [&] {
    const std::size_t seen = screen.size();
    read_until([&] { return screen.size() > seen; });
  };
  // The program listens to keys once it says it runs, and the terminal is its own once it has
  // hidden the cursor: keys typed before would be the terminal's line, echoed.
  read_until([&] {
    return screen.find("Orvessa running.") != std::string::npos && screen.find("\x1b[?25l") != std::string::npos;
  });
  // An escape sequence goes in one write, as a terminal sends a function key; other keys one
  // at a time, as typed.
  for (const Typed& burst : bursts) {
    const std::size_t before = screen.size();
    if (burst.keys.starts_with('\x1b')) {
      (void)!::write(master, burst.keys.data(), burst.keys.size());
      read_change();
    } else {
      for (char c : burst.keys) {
        (void)!::write(master, &c, 1);
        read_change();
      }
    }
    if (!burst.shown.empty())
      read_until([&, before] { return screen.find(burst.shown, before) != std::string::npos; });
  }
  read_until([&] { return screen.find(wanted) != std::string::npos; });
  if (leave) leave(master, pid);
  else (void)!::write(master, "\x04", 1);
  read_until([] { return false; });  // to its end
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return screen;
}

// The last screen drawn in what the terminal received: what follows the last clearing, its lines
// ended by "\n" alone.
inline std::string last_screen(const std::string& received) {
  const std::size_t at = received.rfind("\x1b[2J");
  std::string screen = at == std::string::npos ? received : received.substr(at);
  std::erase(screen, '\r');
  return screen;
}

}  // namespace app
