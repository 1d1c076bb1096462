// The simulated main run loop: modes, timers on the test clock, and the thread that runs it.
#include "platform/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "platform/application.h"
#include "platform/process_end.h"

namespace platform {
namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock); }
  void TearDown() override { base::set_clock(nullptr); }
  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
  RunLoop loop;
};

TEST_F(RunLoopTest, ACallWaitsForAModeItMayRunIn) {
  std::vector<std::string> ran;
  loop.begin_mode(EventTrackingRunLoopMode);
  loop.perform([&] { ran.push_back("default"); }, DefaultRunLoopMode);
  loop.perform([&] { ran.push_back("common"); });
  loop.run_pending();
  EXPECT_EQ(ran, std::vector<std::string>{"common"});
  loop.end_mode();
  loop.run_pending();
  EXPECT_EQ(ran, (std::vector<std::string>{"common", "default"}));
}

TEST_F(RunLoopTest, TimersFireOnTheClockInTheirModes) {
  int once = 0, repeating = 0;
  loop.schedule_timer(10, false, [&] { ++once; });
  auto every = loop.schedule_timer(0.5, true, [&] { ++repeating; });
  loop.run_pending();
  EXPECT_EQ(once + repeating, 0);
  clock->advance(0.5);
  loop.run_pending();
  EXPECT_EQ(repeating, 1);
  // A modal panel holds the default-mode timers back; missed intervals fire once.
  loop.begin_mode(ModalPanelRunLoopMode);
  clock->advance(2.0);
  loop.run_pending();
  EXPECT_EQ(repeating, 1);
  loop.end_mode();
  loop.run_pending();
  EXPECT_EQ(repeating, 2);
  every->invalidate();
  EXPECT_FALSE(every->valid());
  clock->advance(10);
  loop.run_pending();
  EXPECT_EQ(repeating, 2);
  EXPECT_EQ(once, 1);
}

// What a spell checker may keep for the rest of one call: the number stays through a call,
// and neither a later call nor a fresh loop repeats it.
TEST_F(RunLoopTest, EachCallRunsInATurnOfItsOwn) {
  std::vector<unsigned long> seen;
  auto note_twice = [&] {
    seen.push_back(loop.turn());
    seen.push_back(loop.turn());
  };
  loop.perform(note_twice);
  loop.perform(note_twice);
  loop.run_pending();
  RunLoop fresh;
  fresh.perform(note_twice);
  fresh.run_pending();
  ASSERT_EQ(seen.size(), 6u);
  for (std::size_t call = 0; call < 3; ++call) EXPECT_EQ(seen[2 * call], seen[2 * call + 1]);
  EXPECT_LT(seen[1], seen[2]);
  EXPECT_LT(seen[3], seen[4]);
}

// As a modal session ends with the event that stopped it: what was queued behind that call
// runs once the nested run has returned, in the outer mode, not inside the ended session.
TEST_F(RunLoopTest, ANestedRunEndsWithTheCallThatMadeItDone) {
  bool done = false;
  std::vector<std::string> ran;
  loop.perform([&] {
    done = true;
    ran.push_back("done");
  });
  loop.perform([&] { ran.push_back(loop.current_mode() == ModalPanelRunLoopMode ? "inside" : "after"); });
  loop.run_in_mode_until(ModalPanelRunLoopMode, [&] { return done; });
  ran.push_back("returned");
  loop.run_pending();
  EXPECT_EQ(ran, (std::vector<std::string>{"done", "returned", "after"}));
}

TEST_F(RunLoopTest, StoppingTheLoopEndsANestedModalRunToo) {
  std::atomic<bool> nested_up = false, nested_ended = false;
  std::thread main([&] {
    loop.perform([&] {
      nested_up = true;
      loop.run_in_mode_until(ModalPanelRunLoopMode, [] { return false; });  // never done
      nested_ended = true;
    });
    loop.run();
  });
  while (!nested_up) std::this_thread::yield();
  loop.stop();
  main.join();  // hangs here if the nested run ignores the stop
  EXPECT_TRUE(nested_ended);
}

TEST_F(RunLoopTest, TheThreadThatRunsTheLoopIsTheMainThread) {
  EXPECT_FALSE(loop.is_main_thread());
  std::atomic<bool> on_main{false};
  std::thread main([&] { loop.run(); });
  loop.perform([&] { on_main = loop.is_main_thread(); });
  // A timer wakes the waiting loop when the clock passes it.
  std::atomic<bool> fired{false}, scheduled{false};
  loop.perform([&] {
    loop.schedule_timer(3, false, [&] { fired = true; });
    scheduled = true;
  });
  while (!scheduled) std::this_thread::yield();
  clock->advance(3);
  while (!fired) std::this_thread::yield();
  loop.stop();
  main.join();
  EXPECT_TRUE(on_main);
  EXPECT_FALSE(loop.is_main_thread());
  EXPECT_FALSE(loop.running());
}

// A failure that escaped its feature costs the application's run one call, in a modal window
// too; a test pumping the loop by hand still sees it.
TEST(ApplicationRun, ACallThatRaisesIsLoggedAndTheRunGoesOn) {
  reset_main_run_loop();
  application::sim::set_attach_terminal(false);
  std::vector<std::string> logged;  // written on this thread, which runs the loop
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  RunLoop& loop = main_run_loop();
  bool modal_went_on = false, went_on = false;
  loop.perform([] { throw std::runtime_error("the settings cannot be written"); });
  loop.perform([&] {
    loop.perform([] { throw std::logic_error("in a modal window"); }, ModalPanelRunLoopMode);
    loop.perform([&] { modal_went_on = true; }, ModalPanelRunLoopMode);
    loop.run_in_mode_until(ModalPanelRunLoopMode, [&] { return modal_went_on; });
    went_on = true;
    application::terminate();
  });
  application::run();
  base::log::set_sink({});
  EXPECT_TRUE(went_on);
  EXPECT_EQ(logged, (std::vector<std::string>{"Error on the main thread: the settings cannot be written",
                                              "Error on the main thread: in a modal window"}));
  loop.perform([] { throw std::runtime_error("a test's own pump"); });
  EXPECT_THROW(loop.run_pending(), std::runtime_error);
  application::sim::set_attach_terminal(true);
  reset_main_run_loop();
}

// However the run is ended (from a call, from another thread, under a modal window), the
// delegate hears of it once, on the main thread, before the run returns; what it raises is
// logged and the run still ends.
TEST(ApplicationRun, TheDelegateIsToldOnceTheRunHasEnded) {
  enum class Way { from_a_call, from_another_thread, under_a_modal_window };
  for (Way way : {Way::from_a_call, Way::from_another_thread, Way::under_a_modal_window}) {
    SCOPED_TRACE(int(way));
    reset_main_run_loop();
    application::sim::set_attach_terminal(false);
    std::vector<std::string> logged;
    base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
    RunLoop& loop = main_run_loop();
    int told = 0;
    bool on_main = false, ended_first = false;
    const auto main_thread = std::this_thread::get_id();  // the one that runs the application
    application::Delegate delegate;
    delegate.will_terminate = [&] {
      ++told;
      on_main = std::this_thread::get_id() == main_thread;
      ended_first = !loop.running();
      throw std::runtime_error("the lid setting cannot be put back");
    };
    application::set_delegate(delegate);
    std::thread other;
    switch (way) {
      case Way::from_a_call:
        loop.perform([] { application::terminate(); });
        break;
      case Way::from_another_thread:
        loop.perform([&] { other = std::thread([] { application::terminate(); }); });
        break;
      case Way::under_a_modal_window:
        loop.perform([&] {
          loop.perform([] { application::terminate(); }, ModalPanelRunLoopMode);
          loop.run_in_mode_until(ModalPanelRunLoopMode, [] { return false; });
        });
        break;
    }
    application::run();
    if (other.joinable()) other.join();
    base::log::set_sink({});
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(on_main);
    EXPECT_TRUE(ended_first);
    EXPECT_EQ(logged, std::vector<std::string>{"Ending the application: the lid setting cannot be put back"});
    application::sim::reset_application();
  }
  application::sim::set_attach_terminal(true);
  reset_main_run_loop();
}

// What ends the process from inside a call (here the simulated process's end) is no error of a
// feature: it leaves the run as it would without the loop's guard.
TEST(ApplicationRun, TheProcessEndingInACallEndsTheRun) {
  reset_main_run_loop();
  application::sim::set_attach_terminal(false);
  sim::catch_process_end(true);
  main_run_loop().perform([] { end_process_now(3); });
  main_run_loop().perform([] { application::terminate(); });
  try {
    application::run();
    ADD_FAILURE() << "the run went on after the process ended";
  } catch (const sim::ProcessEnded& ended) {
    EXPECT_EQ(ended.status, 3);
  }
  sim::catch_process_end(false);
  application::sim::set_attach_terminal(true);
  reset_main_run_loop();
}

}  // namespace
}  // namespace platform
