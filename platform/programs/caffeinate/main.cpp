// The `caffeinate` program's stand-in. The simulated Mac never sleeps, so keeping it awake is
// nothing to do: it records its start and, with -w, lasts as long as the process it watches,
// as the real one does, so that whoever started it may end it the same way; with -t it ends
// after that many seconds at the latest.
//   caffeinate [-dimsu] [-w pid] [-t seconds]
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/system/system_programs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("caffeinate", args);
  pid_t watched = 0;
  long seconds = -1;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-w") watched = static_cast<pid_t>(std::stol(args[i + 1]));
    if (args[i] == "-t") seconds = std::stol(args[i + 1]);
  }
  if (watched <= 0 && seconds < 0) return 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto watched_alive = [&] { return watched <= 0 || ::kill(watched, 0) == 0 || errno == EPERM; };
  // Polled: the watched process is no child of ours, so nothing tells us when it goes.
  while (watched_alive() && (seconds < 0 || std::chrono::steady_clock::now() < until))
    ::usleep(200'000);
  return 0;
}
