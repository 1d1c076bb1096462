#include "core/worker.h"

#include "base/clock.h"
#include "core/daemon.h"

namespace core {

void JobQueue::put(Job job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

std::optional<Job> JobQueue::take(double timeout) {
  std::unique_lock lock(mu_);
  taken_ = false;
  double deadline = base::clock().monotonic() + timeout;
  if (!base::clock().wait_until(lock, cv_, deadline, [&] { return !jobs_.empty(); }))
    return std::nullopt;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  taken_ = true;
  return job;
}

std::size_t JobQueue::size() const {
  std::lock_guard lock(mu_);
  return jobs_.size();
}

bool JobQueue::idle() const {
  std::lock_guard lock(mu_);
  return jobs_.empty() && !taken_;
}

// Every blocking call gets a thread of its own: an abandoned call may never end, and it must
// not hold a place that the next call waits for.
void start_blocking_call(std::function<void()> fn) { start_daemon("kelbrin_wait", std::move(fn)); }

}  // namespace core
