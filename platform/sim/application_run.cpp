#include "platform/sim/application_run.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"
#include "platform/sim/terminal_screen.h"
#include "platform/spelling/spell_checker.h"

namespace platform::application {
namespace {

std::atomic<bool> attach_terminal{true};

}  // namespace

void run() {
  // The last line of defence: a failure that escaped its feature costs that one call, not the
  // program.
  main_run_loop().log_failed_calls(true);
  struct Strict {
    ~Strict() { main_run_loop().log_failed_calls(false); }
  } strict;
  if (!attach_terminal) {
    main_run_loop().run();
    _tell_will_terminate();
    return;
  }
  spell::load_in_background();
  if (::isatty(STDIN_FILENO)) terminal::attach_screen(terminate);
  else terminal::attach_pipe(terminate);
  main_run_loop().run();
  _tell_will_terminate();
  terminal::detach_screen();
  // As the application's own termination does, the process ends here, with the threads of
  // every framework still running.
  std::fflush(nullptr);
  std::_Exit(0);
}

namespace sim {
void set_attach_terminal(bool attach) { attach_terminal = attach; }
}  // namespace sim

}  // namespace platform::application
