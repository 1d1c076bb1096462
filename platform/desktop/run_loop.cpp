#include "platform/desktop/run_loop.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/clock.h"
#include "base/log.h"

namespace platform {

struct RunLoop::Timer::Data {
  double fire_at = 0;
  double interval = 0;
  bool repeats = false;
  unsigned modes = DefaultRunLoopMode;
  std::function<void()> fn;
  std::atomic<bool> valid{true};
};

void RunLoop::Timer::invalidate() { data_->valid = false; }
bool RunLoop::Timer::valid() const { return data_->valid; }

namespace {
// Counted over every loop the process makes, so a fresh loop never repeats a number.
std::atomic<unsigned long> turns_begun{0};

// Only a feature's failure is logged and passed over: whatever else unwinds the loop (the
// simulated process's end, a thread's forced unwinding) is not an error and goes on out.
void run_logging_failure(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    base::log::failed("Error on the main thread", e);
  }
}
}  // namespace

struct RunLoop::State {
  struct Item {
    std::function<void()> fn;
    unsigned modes;
  };
  mutable std::mutex mu;
  std::condition_variable cv;
  std::deque<Item> items;
  std::vector<std::shared_ptr<Timer::Data>> timers;
  std::vector<RunLoopMode> modes;  // nested modes; the default mode below them all
  std::thread::id owner;
  bool running = false;
  bool stopping = false;
  std::atomic<bool> log_failures{false};
  unsigned long generation = 0;  // bumped by whatever may let a waiting loop go on

  RunLoopMode mode_locked() const { return modes.empty() ? DefaultRunLoopMode : modes.back(); }

  void bump_locked() {
    ++generation;
    cv.notify_all();
  }

  // The next call the current mode allows, taken off the queue.
  std::function<void()> take_call_locked() {
    unsigned mode = mode_locked();
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (it->modes & mode) {
        auto fn = std::move(it->fn);
        items.erase(it);
        return fn;
      }
    }
    return nullptr;
  }

  // The earliest timer the current mode allows, and whether it is due.
  std::shared_ptr<Timer::Data> next_timer_locked() {
    unsigned mode = mode_locked();
    std::erase_if(timers, [](const auto& t) { return !t->valid; });
    std::shared_ptr<Timer::Data> best;
    for (auto& t : timers)
      if ((t->modes & mode) && (!best || t->fire_at < best->fire_at)) best = t;
    return best;
  }

  std::function<void()> take_due_timer_locked(double now) {
    auto t = next_timer_locked();
    if (!t || t->fire_at > now) return nullptr;
    if (t->repeats) {
      // A timer that missed several intervals fires once, then keeps its rhythm.
      while (t->fire_at <= now) t->fire_at += t->interval;
    } else {
      t->valid = false;
    }
    return t->fn;
  }

  double deadline_locked() {
    auto t = next_timer_locked();
    return t ? t->fire_at : std::numeric_limits<double>::infinity();
  }
};

RunLoop::RunLoop() : state_(std::make_shared<State>()) {}
RunLoop::~RunLoop() = default;

void RunLoop::perform(std::function<void()> fn, unsigned modes) {
  std::lock_guard lock(state_->mu);
  state_->items.push_back({std::move(fn), modes});
  state_->bump_locked();
}

std::shared_ptr<RunLoop::Timer> RunLoop::schedule_timer(double interval, bool repeats,
                                                        std::function<void()> fn, unsigned modes) {
  if (repeats && !(interval > 0))
    throw std::invalid_argument("a repeating timer needs an interval");
  auto data = std::make_shared<Timer::Data>();
  data->fire_at = base::clock().monotonic() + interval;
  data->interval = interval;
  data->repeats = repeats;
  data->modes = modes;
  data->fn = std::move(fn);
  auto timer = std::shared_ptr<Timer>(new Timer);
  timer->data_ = data;
  std::lock_guard lock(state_->mu);
  state_->timers.push_back(std::move(data));
  state_->bump_locked();
  return timer;
}

bool RunLoop::run_pending() { return pump(nullptr).ran; }

RunLoop::Pumped RunLoop::pump(const std::function<bool()>* done) {
  auto s = state_;
  bool pumping = false;
  {
    std::lock_guard lock(s->mu);
    if (s->owner == std::thread::id()) {
      s->owner = std::this_thread::get_id();
      pumping = true;
    } else if (s->owner != std::this_thread::get_id()) {
      throw std::logic_error("the main run loop runs on another thread");
    }
  }
  Pumped pumped;
  try {
    for (;;) {
      std::function<void()> fn;
      double now = base::clock().monotonic();
      {
        std::lock_guard lock(s->mu);
        if (s->stopping && s->modes.empty() && s->running) break;
        fn = s->take_call_locked();
        if (!fn) fn = s->take_due_timer_locked(now);
      }
      if (!fn) break;
      turns_begun.fetch_add(1, std::memory_order_relaxed);
      if (s->log_failures) run_logging_failure(fn);
      else fn();
      pumped.ran = true;
      if (done != nullptr && (pumped.done = (*done)())) break;
    }
  } catch (...) {
    if (pumping) {
      std::lock_guard lock(s->mu);
      s->owner = std::thread::id();
    }
    throw;
  }
  if (pumping) {
    std::lock_guard lock(s->mu);
    s->owner = std::thread::id();
  }
  return pumped;
}

void RunLoop::run() {
  auto s = state_;
  {
    std::lock_guard lock(s->mu);
    if (s->running) throw std::logic_error("the main run loop already runs");
    s->running = true;
    s->stopping = false;
    s->owner = std::this_thread::get_id();
  }
  struct Unbind {
    State& s;
    ~Unbind() {
      std::lock_guard lock(s.mu);
      s.running = false;
      s.stopping = false;
      s.owner = std::thread::id();
    }
  } unbind{*s};
  for (;;) {
    // Read before running, so that a call queued meanwhile is never slept through.
    unsigned long seen = generation();
    run_pending();
    std::unique_lock lock(s->mu);
    if (s->stopping) return;
    double deadline = s->deadline_locked();
    base::clock().wait_until(lock, s->cv, deadline,
                             [&] { return s->stopping || s->generation != seen; });
    if (s->stopping) return;
  }
}

void RunLoop::log_failed_calls(bool on) { state_->log_failures = on; }

void RunLoop::stop() {
  std::lock_guard lock(state_->mu);
  state_->stopping = true;
  state_->bump_locked();
}

void RunLoop::run_in_mode_until(RunLoopMode mode, const std::function<bool()>& done) {
  auto s = state_;
  begin_mode(mode);
  struct Leave {
    RunLoop& loop;
    ~Leave() { loop.end_mode(); }
  } leave{*this};
  // A nested run also ends when the loop is stopped (the application ends under a modal
  // window, an alert or a tracked menu), so that the outer run can return; its caller finds
  // itself not done.
  for (;;) {
    unsigned long seen = generation();
    // A session ends with the call that ended it, as a modal panel's ends with the event
    // that stopped it: what is queued behind runs in the outer mode, not in the ended one.
    // done() is asked once per look: a modal alert's takes the answer it finds.
    if (pump(&done).done || done()) return;
    std::unique_lock lock(s->mu);
    if (s->stopping) return;
    double deadline = s->deadline_locked();
    base::clock().wait_until(lock, s->cv, deadline,
                             [&] { return s->stopping || s->generation != seen; });
  }
}

unsigned long RunLoop::generation() const {
  std::lock_guard lock(state_->mu);
  return state_->generation;
}

void RunLoop::wake() {
  std::lock_guard lock(state_->mu);
  state_->bump_locked();
}

void RunLoop::begin_mode(RunLoopMode mode) {
  std::lock_guard lock(state_->mu);
  state_->modes.push_back(mode);
  state_->bump_locked();
}

void RunLoop::end_mode() {
  std::lock_guard lock(state_->mu);
  if (!state_->modes.empty()) state_->modes.pop_back();
  state_->bump_locked();
}

RunLoopMode RunLoop::current_mode() const {
  std::lock_guard lock(state_->mu);
  return state_->mode_locked();
}

bool RunLoop::is_main_thread() const {
  std::lock_guard lock(state_->mu);
  return state_->owner == std::this_thread::get_id();
}

unsigned long RunLoop::turn() const { return turns_begun.load(std::memory_order_relaxed); }

bool RunLoop::running() const {
  std::lock_guard lock(state_->mu);
  return state_->running;
}

namespace {

std::mutex main_mu;
std::shared_ptr<RunLoop> main_loop;

}  // namespace

RunLoop& main_run_loop() {
  std::lock_guard lock(main_mu);
  if (!main_loop) main_loop = std::make_shared<RunLoop>();
  return *main_loop;
}

void reset_main_run_loop() {
  std::lock_guard lock(main_mu);
  if (main_loop && main_loop->running()) throw std::logic_error("the main run loop still runs");
  // A thread that queued a call on the old loop may still hold a reference to it: keep every
  // loop alive for the process's life, as the platform's own loop is.
  static auto* old = new std::vector<std::shared_ptr<RunLoop>>;
  if (main_loop) old->push_back(main_loop);
  main_loop = std::make_shared<RunLoop>();
}

}  // namespace platform
