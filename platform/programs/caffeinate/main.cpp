// The `caffeinate` program's stand-in. The simulated Mac never sleeps, so keeping it awake is
// nothing to do: it records its start and, with -w, lasts as long as the process it watches,
// as the real one does, so that whoever started it may end it the same way.
//   caffeinate [-dimsu] [-w pid]
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/system_programs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("caffeinate", args);
  pid_t watched = 0;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-w") watched = static_cast<pid_t>(std::stol(args[i + 1]));
  }
  if (watched <= 0) return 0;
  // Polled: the watched process is no child of ours, so nothing tells us when it goes.
  while (::kill(watched, 0) == 0 || errno == EPERM) ::usleep(500'000);
  return 0;
}
