#include "core/timer.h"

#include <gtest/gtest.h>

#include <future>

#include "base/clock.h"
#include "testing/eventually.h"

namespace core {
namespace {

using namespace std::chrono_literals;
using ::testing::eventually;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock); }
  void TearDown() override { base::set_clock(nullptr); }
  // The timer's thread waits on the clock, having looked at it as it stands.
  void settle() { ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; })); }
  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
};

TEST_F(TimerTest, RunsOnceItsTimeHasPassed) {
  auto fired = std::make_shared<std::promise<void>>();
  auto timer = Timer::start(1.0, [fired] { fired->set_value(); });
  settle();
  auto done = fired->get_future();
  clock->advance(0.9);
  settle();  // it saw the time short of its own and waits on
  EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
  clock->advance(0.1);
  EXPECT_TRUE(::testing::eventually_ready(done));
}

TEST_F(TimerTest, ACancelledTimerNeverRuns) {
  std::atomic<bool> fired{false};
  // The timer's thread holds its function, and with it this token, until it ends.
  auto token = std::make_shared<int>();
  std::weak_ptr<int> held = token;
  auto timer = Timer::start(1.0, [&fired, token] { fired = true; });
  token.reset();
  settle();
  timer->cancel();
  clock->advance(2.0);
  ASSERT_TRUE(eventually([&] { return held.expired(); })) << "the timer's thread never ended";
  EXPECT_FALSE(fired);
  EXPECT_TRUE(timer->cancelled());
}

}  // namespace
}  // namespace core
