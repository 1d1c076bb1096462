// In programs that link the platform layer: the simulated desktop is left fresh, with no
// application of a test's still running and the main run loop stopped.
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "testing/test_program/state_guard.h"

namespace testing {
namespace {

std::string desktop() {
  std::string seen = "applications";
  const char* between = ": ";
  for (const auto& app : platform::workspace::running_applications()) {
    seen += between + app.localized_name;
    between = ", ";
  }
  if (platform::main_run_loop().running()) seen += "; the main run loop runs";
  return seen;
}

[[maybe_unused]] const bool guarded = guard_state({"the simulated desktop", desktop});

}  // namespace
}  // namespace testing
