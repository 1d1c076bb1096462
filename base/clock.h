#pragma once
// Time as the program sees it. Every wait, poll, timer and sleep goes through the process
// clock, so tests install a TestClock and advance time without sleeping.
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace base {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double time() const = 0;       // wall clock, epoch seconds
  virtual double monotonic() const = 0;  // seconds from an arbitrary start, never goes back
  // Waits on cv (with lock held by the caller) until pred() holds or monotonic() reaches
  // deadline. Returns pred()'s last value.
  virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          double deadline, const std::function<bool()>& pred) = 0;
  void sleep(double seconds);
};

class SystemClock final : public Clock {
 public:
  double time() const override;
  double monotonic() const override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override;
};

// Stands still until advanced; waiters wake when their deadline is passed by advance().
class TestClock final : public Clock {
 public:
  explicit TestClock(double wall_start = 1'750'000'000.0, double mono_start = 1000.0);
  double time() const override;
  double monotonic() const override;
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override;
  void advance(double seconds);
  void set_time(double wall);
  // Threads blocked in wait_until or sleep, for tests to sync on. A thread advance() woke
  // counts again only once it has looked at the moved clock and waits anew: "nothing happens
  // before the deadline" is shown by the waiters coming back after an advance short of it.
  int waiters() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Never waits: a wait returns at once with the clock moved on to its deadline, as if the pause
// had passed. For running retry and pacing loops at full speed.
class SkippingClock final : public Clock {
 public:
  double time() const override { return 1'750'000'000.0 + now_; }
  double monotonic() const override { return now_; }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override;

 private:
  std::atomic<double> now_{1000};
};

Clock& clock();                            // the process clock (a SystemClock by default)
void set_clock(std::shared_ptr<Clock> c);  // nullptr restores the system clock

// A flag threads wait on, like the dynamic language's threading.Event, on the process clock.
// As the Esc flag it is set by Esc and cleared by each blocking call's wait at its start, and
// that wait stops the moment it is set.
class Event {
 public:
  void set();
  void clear();
  bool is_set() const;
  bool wait(double timeout_seconds);  // negative: no time limit; returns is_set()

  // Waits until done() holds (true) or the flag is set (false), looking every `poll` seconds
  // and whenever the flag is set or finish() is called.
  bool wait(const std::function<bool()>& done, double poll);
  // Runs mark (which makes done() hold) under the flag's lock and wakes the waiter.
  void finish(const std::function<void()>& mark);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool flag_ = false;
};

// Local calendar time of an epoch second (TZ honoured).
std::tm local_tm(double epoch);
std::string local_day_key(double epoch);  // "YYYY-MM-DD"
// strftime in the C locale: day and month names stay English whatever the user's locale.
std::string format_local(double epoch, const char* fmt);

}  // namespace base
