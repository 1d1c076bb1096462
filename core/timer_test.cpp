#include "core/timer.h"

#include <gtest/gtest.h>

#include <future>

#include "base/clock.h"

namespace core {
namespace {

using namespace std::chrono_literals;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock); }
  void TearDown() override { base::set_clock(nullptr); }
  // Lets the timer's thread reach its wait before time moves.
  void settle() {
    for (int i = 0; i < 1000 && clock->waiters() == 0; ++i) std::this_thread::sleep_for(1ms);
  }
  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
};

TEST_F(TimerTest, RunsOnceItsTimeHasPassed) {
  auto fired = std::make_shared<std::promise<void>>();
  auto timer = Timer::start(1.0, [fired] { fired->set_value(); });
  settle();
  auto done = fired->get_future();
  clock->advance(0.9);
  EXPECT_EQ(done.wait_for(20ms), std::future_status::timeout);
  clock->advance(0.1);
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST_F(TimerTest, ACancelledTimerNeverRuns) {
  std::atomic<bool> fired{false};
  auto timer = Timer::start(1.0, [&] { fired = true; });
  settle();
  timer->cancel();
  clock->advance(2.0);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fired);
  EXPECT_TRUE(timer->cancelled());
}

}  // namespace
}  // namespace core
