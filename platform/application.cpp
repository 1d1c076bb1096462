#include "platform/application.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/run_loop.h"
#include "platform/terminal_screen.h"

namespace platform::application {
namespace {

std::atomic<ActivationPolicy> policy{ActivationPolicy::Regular};
std::atomic<bool> attach_terminal{true};

}  // namespace

void set_activation_policy(ActivationPolicy p) { policy = p; }
ActivationPolicy activation_policy() { return policy; }

void run() {
  if (!attach_terminal) {
    main_run_loop().run();
    return;
  }
  if (::isatty(STDIN_FILENO)) terminal::attach_screen(terminate);
  else terminal::attach_pipe(terminate);
  main_run_loop().run();
  terminal::detach_screen();
  // As the application's own termination does, the process ends here, with the threads of
  // every framework still running.
  std::fflush(nullptr);
  std::_Exit(0);
}

void terminate() { main_run_loop().stop(); }

namespace sim {
void set_attach_terminal(bool attach) { attach_terminal = attach; }
}  // namespace sim

}  // namespace platform::application
