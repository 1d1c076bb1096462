#include "base/clock.h"

#include <fmt/format.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <list>
#include <stdexcept>
#include <vector>

namespace base {
namespace {

double read_clock(clockid_t id) {
  timespec ts{};
  ::clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Real waits go in slices so an endless deadline never overflows the steady clock's ticks.
constexpr double kLongestRealWait = 24 * 3600.0;

}  // namespace

void Clock::sleep(double seconds) {
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lock(mu);
  wait_until(lock, cv, monotonic() + seconds, [] { return false; });
}

double SystemClock::time() const { return read_clock(CLOCK_REALTIME); }

double SystemClock::monotonic() const { return read_clock(CLOCK_MONOTONIC); }

bool SystemClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             double deadline, const std::function<bool()>& pred) {
  while (!pred()) {
    double remaining = deadline - monotonic();
    if (!(remaining > 0)) return false;
    auto slice = std::chrono::duration<double>(std::min(remaining, kLongestRealWait));
    cv.wait_until(lock, std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(slice));
  }
  return true;
}

// A waiter is woken by advance() under its own mutex, so a wake-up that falls between its
// deadline check and its wait cannot be lost. Lock order is always caller's mutex, then the
// clock's; advance() never holds the clock's mutex while it takes a caller's mutex, and a
// waiter never leaves while an advance() still holds a pointer to its record (busy).
// A waiter is asleep from its last look at the clock until something wakes it: advance()
// wakes every waiter, so a test that sees the sleepers back knows the move was seen.
struct TestClock::State {
  struct Waiter {
    std::mutex* mu;
    std::condition_variable* cv;
    int busy = 0;
    bool asleep = false;
  };

  mutable std::mutex mu;
  std::condition_variable idle;  // a waiter's record stopped being busy
  double wall;
  double mono;
  std::list<Waiter> waiters;
};

TestClock::TestClock(double wall_start, double mono_start) : state_(std::make_shared<State>()) {
  state_->wall = wall_start;
  state_->mono = mono_start;
}

double TestClock::time() const {
  std::lock_guard guard(state_->mu);
  return state_->wall;
}

double TestClock::monotonic() const {
  std::lock_guard guard(state_->mu);
  return state_->mono;
}

bool TestClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           double deadline, const std::function<bool()>& pred) {
  State& s = *state_;
  std::list<State::Waiter>::iterator me;
  {
    std::lock_guard guard(s.mu);
    me = s.waiters.insert(s.waiters.end(), State::Waiter{lock.mutex(), &cv});
  }
  struct Leave {
    State& s;
    std::list<State::Waiter>::iterator me;
    std::unique_lock<std::mutex>& lock;
    ~Leave() {
      std::unique_lock guard(s.mu);
      if (me->busy > 0) {
        // advance() is about to take the caller's mutex to notify us: let it.
        lock.unlock();
        s.idle.wait(guard, [&] { return me->busy == 0; });
        s.waiters.erase(me);
        guard.unlock();
        lock.lock();
        return;
      }
      s.waiters.erase(me);
    }
  } leave{s, me, lock};

  for (;;) {
    if (pred()) return true;
    {
      std::lock_guard guard(s.mu);
      if (s.mono >= deadline) return false;
      me->asleep = true;
    }
    cv.wait(lock);
    std::lock_guard guard(s.mu);
    me->asleep = false;
  }
}

void TestClock::advance(double seconds) {
  if (!(seconds >= 0)) throw std::invalid_argument("a monotonic clock cannot go back");
  State& s = *state_;
  std::vector<State::Waiter*> to_wake;
  {
    std::lock_guard guard(s.mu);
    s.wall += seconds;
    s.mono += seconds;
    for (auto& w : s.waiters) {
      ++w.busy;
      w.asleep = false;
      to_wake.push_back(&w);
    }
  }
  for (State::Waiter* w : to_wake) {
    std::lock_guard caller(*w->mu);
    w->cv->notify_all();
  }
  {
    std::lock_guard guard(s.mu);
    for (State::Waiter* w : to_wake) --w->busy;
  }
  s.idle.notify_all();
}

void TestClock::set_time(double wall) {
  std::lock_guard guard(state_->mu);
  state_->wall = wall;
}

int TestClock::waiters() const {
  std::lock_guard guard(state_->mu);
  return static_cast<int>(std::count_if(state_->waiters.begin(), state_->waiters.end(),
                                        [](const State::Waiter& w) { return w.asleep; }));
}

namespace {

SystemClock& system_clock() {
  // Never destroyed: a detached thread may still ask the time while the program's statics are
  // torn down at exit.
  static SystemClock* instance = new SystemClock;
  return *instance;
}

std::atomic<Clock*> installed_clock{nullptr};

}  // namespace

Clock& clock() {
  Clock* c = installed_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : system_clock();
}

void set_clock(std::shared_ptr<Clock> c) {
  // clock() hands out plain references that a thread may still be waiting on, so every clock
  // ever installed stays alive for the process's life (deliberately never freed, which also
  // keeps it valid for detached threads during exit).
  static std::mutex mu;
  static auto* kept = new std::vector<std::shared_ptr<Clock>>;
  std::lock_guard guard(mu);
  if (c) kept->push_back(c);
  installed_clock.store(c.get(), std::memory_order_release);
}

void Event::set() {
  std::lock_guard guard(mu_);
  flag_ = true;
  cv_.notify_all();
}

void Event::clear() {
  std::lock_guard guard(mu_);
  flag_ = false;
}

bool Event::is_set() const {
  std::lock_guard guard(mu_);
  return flag_;
}

bool Event::wait(double timeout_seconds) {
  Clock& c = clock();
  std::unique_lock lock(mu_);
  double deadline = timeout_seconds < 0 ? std::numeric_limits<double>::infinity()
                                        : c.monotonic() + timeout_seconds;
  return c.wait_until(lock, cv_, deadline, [this] { return flag_; });
}

bool Event::wait(const std::function<bool()>& done, double poll) {
  Clock& c = clock();
  std::unique_lock lock(mu_);
  for (;;) {
    if (flag_) return false;
    if (done()) return true;
    c.wait_until(lock, cv_, c.monotonic() + poll, [&] { return flag_ || done(); });
  }
}

void Event::finish(const std::function<void()>& mark) {
  {
    std::lock_guard guard(mu_);
    mark();
  }
  cv_.notify_all();
}

std::tm local_tm(double epoch) {
  // localtime_r need not re-read TZ; tzset makes a changed TZ count at once.
  ::tzset();
  time_t t = static_cast<time_t>(std::floor(epoch));
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

std::string local_day_key(double epoch) {
  std::tm tm = local_tm(epoch);
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string format_local(double epoch, const char* fmt) {
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (fmt == nullptr || *fmt == '\0') return {};
  std::tm tm = local_tm(epoch);
  std::string out(64, '\0');
  for (;;) {
    std::size_t n = ::strftime_l(out.data(), out.size(), fmt, &tm, c_locale);
    // 0 is also a legitimate empty result (e.g. "%p" in some locales); stop growing at a bound.
    if (n > 0 || out.size() >= 4096) {
      out.resize(n);
      return out;
    }
    out.resize(out.size() * 4);
  }
}

bool SkippingClock::wait_until(std::unique_lock<std::mutex>&, std::condition_variable&,
                               double deadline, const std::function<bool()>& pred) {
  if (pred()) return true;
  double now = now_.load();
  while (deadline > now && !now_.compare_exchange_weak(now, deadline)) {
  }
  return pred();
}

}  // namespace base
