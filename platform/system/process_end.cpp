#include "platform/system/process_end.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex catching_lock;
bool catching = false;
std::optional<int> caught;

}  // namespace

void end_process_now(int status) {
  {
    std::lock_guard lock(catching_lock);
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
  std::lock_guard lock(catching_lock);
  catching = on;
  caught.reset();
}

std::optional<int> ended_status() {
  std::lock_guard lock(catching_lock);
  return caught;
}

}  // namespace sim

}  // namespace platform
