#include "core/run_now.h"

#include <mutex>

namespace core {
namespace {

std::mutex mu;
RunNow runner_in_use;

}  // namespace

void set_run_now(RunNow runner) {
  std::lock_guard lock(mu);
  runner_in_use = std::move(runner);
}

bool run_now(TextControl& c, long long number, std::function<void()> done) {
  RunNow runner;
  {
    std::lock_guard lock(mu);
    runner = runner_in_use;
  }
  return runner && runner(c, number, std::move(done));
}

}  // namespace core
