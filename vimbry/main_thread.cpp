#include "vimbry/main_thread.h"

#include <mutex>

namespace vimbry {

void onMain(const std::function<void()>& step) {
  // The helper runs no application loop of its own: the asking thread takes the main thread's
  // place for the step, and the lock keeps those steps in one line as the real one does.
  static std::mutex mainThread;
  std::lock_guard lock(mainThread);
  step();
}

}  // namespace vimbry
