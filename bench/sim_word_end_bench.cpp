// The word end as the user lives it on the simulated Mac: the space key goes through the
// system's event tap into the core's key handler, the worker reads the field, finds the
// Hebrew word typed on English keys (or the English slip) and rewrites it with keystrokes of
// its own, and the field shows the fix. Timed on the system clock from the space until the field holds the Hebrew
// word; typing the word before it is not timed. Arg 1 is the whole time the user waits; arg 0
// leaves out the check's deliberate pauses (the wait before reading the field, the settle
// after holding the keyboard), which a clock that skips waits cannot remove without also
// cutting short the waits for the spell checker's answers. Beside the wall time,
// cpu_median_us is the CPU time all the process's threads spent from the space to the fix:
// the path's work without the hand-overs between its threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>  // clock_gettime: the process's CPU time, which std::chrono has no clock for

#include "base/clock.h"
#include "core/controller.h"
#include "core/key_handler.h"
#include "core/lexicon.h"
#include "core/live_correction.h"
#include "core/settings.h"
#include "mac/backend.h"
#include "mac/input_sources.h"
#include "mac/key_listener.h"
#include "mac/sim_mac.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/spelling/spell_checker.h"
#include "testing/fixtures/temp_home.h"

namespace {

namespace ax = platform::ax;
namespace keyboard = platform::quartz::sim;
using Steady = std::chrono::steady_clock;

constexpr auto GIVE_UP = std::chrono::seconds(5);

// Polls without sleeping until the condition holds; false after GIVE_UP.
template <class F>
bool spin_until(F condition) {
  const auto deadline = Steady::now() + GIVE_UP;
  while (!condition()) {
    if (Steady::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The system clock, adding up the waits the worker's jobs let run to their end: the pauses
// they take on purpose (and time-outs, which a layout fix has none of).
class PauseCountingClock final : public base::Clock {
 public:
  double time() const override { return system_.time(); }
  double monotonic() const override { return system_.monotonic(); }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override {
    if (!in_job) return system_.wait_until(lock, cv, deadline, pred);
    const auto start = Steady::now();
    const bool woken = system_.wait_until(lock, cv, deadline, pred);
    if (!woken) paused_ns_ += (Steady::now() - start).count();
    return woken;
  }
  std::chrono::nanoseconds paused() const { return std::chrono::nanoseconds(paused_ns_.load()); }

  static thread_local bool in_job;

 private:
  base::SystemClock system_;
  std::atomic<long long> paused_ns_{0};
};
thread_local bool PauseCountingClock::in_job = false;

// Wakes a waiter each time the front application has taken a key, so the timed wait for
// the fix sleeps instead of spinning: a spinning waiter would take turns on the core the
// worker and the main run loop need, and its own time would be counted as the path's.
class DeliveryWatch {
 public:
  DeliveryWatch() : state_(std::make_shared<State>()) {
    keyboard::on_delivery([state = state_](const platform::quartz::Event&) {
      // Under the lock, so a waiter that has just found the field unchanged is already asleep.
      std::lock_guard lock(state->mu);
      state->cv.notify_all();
    });
  }

  // Waits until the condition holds after some delivery; false after GIVE_UP.
  template <class F>
  bool wait_until(F condition) {
    std::unique_lock lock(state_->mu);
    return state_->cv.wait_until(lock, Steady::now() + GIVE_UP, condition);
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
  };
  std::shared_ptr<State> state_;
};

// The process's CPU time, every thread's: the work the path does, whatever thread does it.
std::chrono::nanoseconds process_cpu_time() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The simulated desktop of the end-to-end typing test, with the core wired as at start-up:
// the key handler behind the filtering listener and one worker running the queued checks.
class SimDesktop {
 public:
  SimDesktop() {
    base::set_clock(clock_);
    platform::sim::reset_desktop();
    mac::testing::use_fresh_keyboard();
    main_thread_ = std::thread([] { platform::main_run_loop().run(); });
    spin_until([] { return platform::main_run_loop().running(); });
    std::atomic<bool> watching{false};
    platform::main_run_loop().perform([&] {
      mac::watch_layout();
      watching = true;
    });
    spin_until([&] { return watching.load(); });

    core::drop_caches();
    core::use_lexicon(std::make_shared<core::Lexicon>(core::Lexicon::delivered()));
    core::set_backend(mac::load_backend());
    core::Features features;
    core::install_live_correction(features);
    core::install_key_handler(features);
    control_ = core::TextControl::create({}, features);
    front_ = mac::testing::open_front_field("");

    worker_ = std::thread([this] {
      while (!stop_) {
        busy_ = true;
        auto job = control_->task_queue->take(0.01);
        if (job) {
          PauseCountingClock::in_job = true;
          (*job)();
          PauseCountingClock::in_job = false;
        }
        busy_ = false;
        if (!job) std::this_thread::yield();
      }
    });
    core::KeyHandlers keys;
    auto control = control_;
    keys.on_press = [control](const core::Key& k, bool injected) {
      control->features().on_press(*control, k, injected);
    };
    keys.on_release = [control](const core::Key& k, bool injected) {
      control->features().on_release(*control, k, injected);
    };
    keys.filter = true;
    mac::listen_keys(std::move(keys));
    watch_ = std::make_unique<DeliveryWatch>();
  }

  ~SimDesktop() {
    stop_ = true;
    worker_.join();
    platform::quartz::sim::reset();
    platform::main_run_loop().stop();
    main_thread_.join();
    core::set_backend(nullptr);
    core::drop_caches();
    base::set_clock(nullptr);
  }

  // An empty field on the US keyboard, with no fix of the last round to remember.
  bool reset_field() {
    if (mac::hebrew()) {
      platform::tis::sim::select_by_hand(platform::tis::US_LAYOUT);
      if (!spin_until([] { return !mac::hebrew(); })) return false;
    }
    front_.field->set_text("");
    control_->typing.with([](core::TypingState& t) {
      t.respelled.reset();
      t.kept.reset();
    });
    return true;
  }

  // Types the keys and waits until the worker has nothing left of them.
  bool type_untimed(const std::string& keys) {
    keyboard::type(keys);
    keyboard::settle();
    return idle();
  }

  bool idle() {
    return spin_until([this] { return control_->task_queue->size() == 0 && !busy_; });
  }

  ax::sim::TextField& field() { return *front_.field; }
  DeliveryWatch& watch() { return *watch_; }
  std::chrono::nanoseconds paused() const { return clock_->paused(); }

 private:
  std::shared_ptr<PauseCountingClock> clock_ = std::make_shared<PauseCountingClock>();
  std::thread main_thread_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
  std::shared_ptr<core::TextControl> control_;
  mac::testing::FrontField front_;
  std::unique_ptr<DeliveryWatch> watch_;
};

// Types `typed`, then times the space until the field holds `wanted`.
void time_word_end(benchmark::State& state, const std::string& typed, const std::string& wanted) {
  testing::TempHome home;
  SimDesktop desktop;
  const bool with_pauses = state.range(0) == 1;
  // The dictionaries load before the first word end, as they do while the program starts;
  // that word end then loads the word lists.
  platform::spell::sim::wait_until_loaded();
  if (!desktop.reset_field() || !desktop.type_untimed(typed + " ") || desktop.field().text() != wanted) {
    state.SkipWithError(("the warm-up left \"" + desktop.field().text() + "\"").c_str());
    return;
  }
  std::size_t fixed = 0;
  std::vector<double> taken_us, cpu_us;
  for (auto _ : state) {
    if (!desktop.reset_field() || !desktop.type_untimed(typed) || desktop.field().text() != typed) {
      state.SkipWithError("the word was not typed into the field");
      break;
    }
    const auto paused_before = desktop.paused();
    const auto cpu_before = process_cpu_time();
    const auto start = Steady::now();
    keyboard::type(" ");
    const bool done = desktop.watch().wait_until([&] { return desktop.field().text() == wanted; });
    const auto end = Steady::now();
    const auto cpu = process_cpu_time() - cpu_before;
    // Only pauses over by now count; one still running is left in, never overstating the gain.
    const auto paused = desktop.paused() - paused_before;
    if (!done) {
      state.SkipWithError(("the field holds \"" + desktop.field().text() + "\"").c_str());
      break;
    }
    ++fixed;
    // The rewrite's own last keys and the day's counts finish outside the timing.
    keyboard::settle();
    desktop.idle();
    auto taken = end - start;
    if (!with_pauses) taken -= paused;
    state.SetIterationTime(std::chrono::duration<double>(taken).count());
    taken_us.push_back(std::chrono::duration<double, std::micro>(taken).count());
    cpu_us.push_back(std::chrono::duration<double, std::micro>(cpu).count());
  }
  state.counters["fixed"] = static_cast<double>(fixed);
  // Medians beside the mean time, which a few rounds the shared machine held up can swamp;
  // and the path's work: every thread's CPU time from the space to the fix, in which waits,
  // the pauses among them, take none.
  if (fixed > 0) {
    state.counters["median_us"] = median(taken_us);
    state.counters["cpu_median_us"] = median(cpu_us);
  }
}
void BM_SimWordEndLayoutFix(benchmark::State& state) {
  time_word_end(state, "akuo", "שלום ");  // שלום on the English keys
}

// A slip in an English word, fixed by the system spell checker's correction.
void BM_SimWordEndSpellingFix(benchmark::State& state) {
  time_word_end(state, "I have teh", "I have the ");
}

// Each round takes the check's pauses in real time, so the rounds are few.
BENCHMARK(BM_SimWordEndLayoutFix)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(BM_SimWordEndSpellingFix)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace
