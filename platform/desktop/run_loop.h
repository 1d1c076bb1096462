#pragma once
// The main run loop (Foundation's NSRunLoop on the main thread): calls performed on the main
// thread in chosen modes, timers, and the nested modes a modal panel or a tracked menu runs
// the loop in.
//
// The simulated Mac has no main thread of its own: the thread that calls run() becomes the
// main thread for as long as it runs the loop. A test owns that thread, or pumps the loop
// itself with run_pending(); begin_mode() and end_mode() let it put the loop in the state of
// a modal alert or of a menu being tracked.
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// Run-loop modes, as bits of a mode set.
enum RunLoopMode : unsigned {
  DefaultRunLoopMode = 1u << 0,
  ModalPanelRunLoopMode = 1u << 1,
  EventTrackingRunLoopMode = 1u << 2,
};
// The common modes: every mode a call may run in while the application is up.
inline constexpr unsigned RunLoopCommonModes =
    DefaultRunLoopMode | ModalPanelRunLoopMode | EventTrackingRunLoopMode;

class RunLoop {
 public:
  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // performSelectorOnMainThread:withObject:waitUntilDone:NO modes: — queues fn and returns at
  // once, also when called on the loop's own thread. Calls run in the order queued, each only
  // while the loop is in one of `modes`; the others wait their turn.
  void perform(std::function<void()> fn, unsigned modes = RunLoopCommonModes);

  class Timer;
  // A timer firing `interval` seconds of base::clock()'s monotonic time from now (and then
  // every interval when it repeats), only while the loop is in one of `modes`; a timer due in
  // another mode fires as soon as the loop is back in one of its modes.
  std::shared_ptr<Timer> schedule_timer(double interval, bool repeats, std::function<void()> fn,
                                        unsigned modes = DefaultRunLoopMode);

  // Runs the loop on the calling thread, which is the main thread until stop() is called.
  void run();
  void stop();  // from any thread: run() returns after the call it is running, if any

  // While on, a call or timer that raises is written to the log ("Error on the main thread: "
  // and the error) and the loop goes on with the next one, as the application's own run goes
  // on after an event's handler raised. Off, as a test pumping the loop has it, the error
  // reaches whoever runs the loop.
  void log_failed_calls(bool on);

  // On the main thread (or on any thread while no thread runs the loop): runs the calls and
  // due timers the current mode allows, until none is left; true when it ran anything.
  bool run_pending();

  // Runs the loop nested in `mode` on the main thread until done() holds, as a modal panel
  // does; done() is checked after each call and whenever the loop is woken (wake()).
  void run_in_mode_until(RunLoopMode mode, const std::function<bool()>& done);
  void wake();

  // The loop's state as a modal panel or a tracked menu leaves it, entered from any thread.
  void begin_mode(RunLoopMode mode);
  void end_mode();
  RunLoopMode current_mode() const;

  // True on the thread that runs the loop.
  bool is_main_thread() const;
  // The number of the call or timer the loop is running on the main thread: one call sees one
  // number throughout (unless it runs the loop nested), and every later call, of this loop or
  // of one made after it, a greater one.
  unsigned long turn() const;
  bool running() const;

 private:
  unsigned long generation() const;
  // run_pending(), ending with the call after which done (if given) holds.
  struct Pumped {
    bool ran = false, done = false;
  };
  Pumped pump(const std::function<bool()>* done);
  struct State;
  std::shared_ptr<State> state_;
};

class RunLoop::Timer {
 public:
  void invalidate();
  bool valid() const;

 private:
  friend class RunLoop;
  struct Data;
  std::shared_ptr<Data> data_;
};

// The process's main run loop.
RunLoop& main_run_loop();
// A fresh main run loop, for a test's new simulated Mac; the old one must not be running.
void reset_main_run_loop();

}  // namespace platform
