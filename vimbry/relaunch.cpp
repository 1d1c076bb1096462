#include "vimbry/relaunch.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/system/bundle.h"
#include "platform/system/spawn.h"
#include "vimbry/output.h"
#include "vimbry/state.h"

namespace vimbry {

int relaunchDisclaimed(const std::string& program, std::vector<std::string> arguments) {
  arguments.push_back("--disclaimed");
  pid_t pid = platform::spawn_disclaimed(program, arguments);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

void disclaimed() {
  const auto& arguments = process().commandLine.arguments();
  std::string program = platform::main_bundle_executable_path();
  if (program.empty() && !arguments.empty()) program = arguments.front();
  int status = 1;
  try {
    status = relaunchDisclaimed(program, arguments);
  } catch (const std::exception&) {
    fail("Could not start dictation", 1);
  }
  std::exit(status);
}

}  // namespace vimbry
