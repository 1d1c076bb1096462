// The simulated main run loop: modes, timers on the test clock, and the thread that runs it.
#include "platform/desktop/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"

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

}  // namespace
}  // namespace platform
