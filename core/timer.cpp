#include "core/timer.h"

#include <condition_variable>
#include <mutex>

#include "base/clock.h"
#include "core/daemon.h"

namespace core {

struct Timer::State {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
};

std::shared_ptr<Timer> Timer::start(double seconds, std::function<void()> fn) {
  auto timer = std::shared_ptr<Timer>(new Timer());
  timer->state_ = std::make_shared<State>();
  auto state = timer->state_;
  double deadline = base::clock().monotonic() + seconds;
  start_daemon("kelbrin_timer", [state, deadline, fn = std::move(fn)] {
    {
      std::unique_lock lock(state->mu);
      if (base::clock().wait_until(lock, state->cv, deadline, [&] { return state->cancelled; }))
        return;
    }
    fn();
  });
  return timer;
}

void Timer::cancel() {
  {
    std::lock_guard lock(state_->mu);
    state_->cancelled = true;
  }
  state_->cv.notify_all();
}

bool Timer::cancelled() const {
  std::lock_guard lock(state_->mu);
  return state_->cancelled;
}

}  // namespace core
