// In programs that link the core: the back end a test installed is taken away again.
#include <sstream>

#include "core/backend.h"
#include "testing/test_program/state_guard.h"

namespace testing {
namespace {

std::string installed_back_end() {
  if (!core::has_backend()) return "none";
  std::ostringstream at;
  at << "the one at " << static_cast<const void*>(&core::backend());
  return at.str();
}

[[maybe_unused]] const bool guarded = guard_state({"the back end", installed_back_end});

}  // namespace
}  // namespace testing
