#pragma once
// The controller's worker: one queue of jobs run one at a time in the order they came, and
// the way a job makes a blocking call that Esc abandons.
//
// A job is a callable the worker runs to its end on its own thread. Its pauses (through the
// process clock) and its blocking calls (through wait_for) hold the next job back.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/clock.h"

namespace core {

using Job = std::function<void()>;

// Jobs for one taker, which runs each job it takes before it takes the next.
class JobQueue {
 public:
  void put(Job job);
  // The next job, or none when `timeout` seconds pass on the process clock without one.
  std::optional<Job> take(double timeout);
  std::size_t size() const;
  // Whether no job waits and the taker has come back from the last one it took.
  bool idle() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool taken_ = false;  // a job went out and its taker has not come back for the next
};

inline constexpr double WAIT_FOR_POLL = 0.05;  // seconds between looks at Esc

// A blocking call started by wait_for. The call owns everything it captured, so a call that is
// abandoned goes on safely to its end; its result or error is then dropped.
template <class R>
struct PendingCall {
  bool done = false;
  std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
  std::exception_ptr error;
};

// Starts fn on a thread of the shared pool of blocking calls.
void start_blocking_call(std::function<void()> fn);

// Clears cancel, runs fn() on a pool thread and waits for it. Gives its result (true for a
// call that returns nothing), or none as soon as cancel is set; an error of the call is
// raised here. Pass what fn needs by value.
template <class F>
auto wait_for(const std::shared_ptr<base::Event>& cancel, F fn)
    -> std::optional<std::conditional_t<std::is_void_v<std::invoke_result_t<F&>>, bool,
                                        std::invoke_result_t<F&>>> {
  using R = std::invoke_result_t<F&>;
  cancel->clear();
  auto call = std::make_shared<PendingCall<R>>();
  start_blocking_call([cancel, call, fn = std::move(fn)]() mutable {
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        value = true;
      } else {
        value = fn();
      }
    } catch (...) {
      error = std::current_exception();
    }
    cancel->finish([&] {
      call->value = std::move(value);
      call->error = error;
      call->done = true;
    });
  });
  if (!cancel->wait([&] { return call->done; }, WAIT_FOR_POLL)) return std::nullopt;
  if (call->error) std::rethrow_exception(call->error);
  return std::move(call->value);
}

}  // namespace core
