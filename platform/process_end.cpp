#include "platform/process_end.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex mu;
bool catching = false;
std::optional<int> caught;

}  // namespace

void end_process_now(int status) {
  {
    std::lock_guard lock(mu);
    if (catching) {
      caught = status;
      throw sim::ProcessEnded{status};
    }
  }
  std::fflush(nullptr);
  std::_Exit(status);
}

namespace sim {

void catch_process_end(bool on) {
  std::lock_guard lock(mu);
  catching = on;
  caught.reset();
}

std::optional<int> ended_status() {
  std::lock_guard lock(mu);
  return caught;
}

}  // namespace sim

}  // namespace platform
