#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/eventually.h"
#include "testing/fixtures/time_zone.h"

namespace base {
namespace {

using namespace std::chrono_literals;
using ::testing::eventually;
using ::testing::eventually_ready;

void await_waiters(const TestClock& c, int n) {
  ASSERT_TRUE(eventually([&] { return c.waiters() == n; })) << "waiters stuck at " << c.waiters();
}

class ProcessClock : public ::testing::Test {
 protected:
  void SetUp() override { set_clock(test_clock_); }
  void TearDown() override { set_clock(nullptr); }

  std::shared_ptr<TestClock> test_clock_ = std::make_shared<TestClock>();
};

TEST(SystemClock, ReadsRealClocks) {
  SystemClock c;
  EXPECT_NEAR(c.time(), static_cast<double>(std::time(nullptr)), 2.0);
  double a = c.monotonic();
  double b = c.monotonic();
  EXPECT_LE(a, b);
}

TEST(SystemClock, WaitReturnsOnPredicateOrDeadline) {
  SystemClock c;
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  std::unique_lock lock(mu);
  EXPECT_FALSE(c.wait_until(lock, cv, c.monotonic() - 1, [&] { return ready; }));
  // The one real wait of these tests: the system clock's own deadline, a millisecond away.
  const double deadline = c.monotonic() + 0.001;
  EXPECT_FALSE(c.wait_until(lock, cv, deadline, [&] { return ready; }));
  EXPECT_GE(c.monotonic(), deadline);
  EXPECT_TRUE(lock.owns_lock());

  std::thread setter([&] {
    std::lock_guard guard(mu);
    ready = true;
    cv.notify_all();
  });
  // An endless deadline must neither overflow nor return early.
  EXPECT_TRUE(c.wait_until(lock, cv, std::numeric_limits<double>::infinity(), [&] { return ready; }));
  lock.unlock();
  setter.join();
}

TEST(TestClock, StandsStillUntilAdvanced) {
  TestClock c(1'000.0, 50.0);
  EXPECT_EQ(c.time(), 1'000.0);
  EXPECT_EQ(c.monotonic(), 50.0);
  c.advance(2.5);
  EXPECT_EQ(c.time(), 1'002.5);
  EXPECT_EQ(c.monotonic(), 52.5);
  c.set_time(5.0);
  EXPECT_EQ(c.time(), 5.0);
  EXPECT_EQ(c.monotonic(), 52.5);
  EXPECT_THROW(c.advance(-1), std::invalid_argument);
  c.sleep(0);  // already due: returns at once
  EXPECT_EQ(c.waiters(), 0);
}

TEST(TestClock, SleepEndsOnlyWhenAdvancePassesDeadline) {
  TestClock c;
  std::atomic<bool> done{false};
  auto sleeper = std::async(std::launch::async, [&] {
    c.sleep(10);
    done = true;
  });
  await_waiters(c, 1);
  c.advance(9.5);
  await_waiters(c, 1);  // it looked at the moved clock and sleeps on
  EXPECT_FALSE(done);
  c.advance(0.5);
  ASSERT_TRUE(eventually_ready(sleeper));
  EXPECT_TRUE(done);
  EXPECT_EQ(c.waiters(), 0);
}

// A waiter that advance() woke is no longer counted until it has looked at the clock and
// waits again, so a test that sees it back knows the move was seen.
TEST(TestClock, AWokenWaiterCountsAgainOnlyOnceItWaitsAnew) {
  TestClock c;
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<int> looks{0};
  std::promise<void> let_look;
  std::shared_future<void> may_look = let_look.get_future().share();
  auto waiter = std::async(std::launch::async, [&] {
    std::unique_lock lock(mu);
    return c.wait_until(lock, cv, c.monotonic() + 10, [&] {
      if (++looks == 2) may_look.wait();  // the look after the advance, held by the test
      return false;
    });
  });
  await_waiters(c, 1);
  c.advance(1);
  ASSERT_TRUE(eventually([&] { return looks == 2; }));
  EXPECT_EQ(c.waiters(), 0) << "counted while it had not looked";
  let_look.set_value();
  await_waiters(c, 1);
  c.advance(9);
  ASSERT_TRUE(eventually_ready(waiter));
  EXPECT_FALSE(waiter.get());
}

TEST(TestClock, NotifyWakesWaiterBeforeDeadline) {
  TestClock c;
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  auto waiter = std::async(std::launch::async, [&] {
    std::unique_lock lock(mu);
    return c.wait_until(lock, cv, c.monotonic() + 100, [&] { return ready; });
  });
  await_waiters(c, 1);
  {
    std::lock_guard guard(mu);
    ready = true;
  }
  cv.notify_all();
  ASSERT_TRUE(eventually_ready(waiter));
  EXPECT_TRUE(waiter.get());
  EXPECT_EQ(c.monotonic(), 1000.0);
}

// Many threads sharing one mutex and cv while time moves in small steps: every sleeper ends
// exactly once its deadline has passed, with no lost wake-up and no deadlock.
TEST(TestClock, ManyWaitersAcrossManyAdvances) {
  TestClock c;
  std::mutex mu;
  std::condition_variable cv;
  constexpr int kThreads = 8;
  std::vector<std::future<double>> woke;
  for (int i = 0; i < kThreads; ++i) {
    woke.push_back(std::async(std::launch::async, [&, i] {
      std::unique_lock lock(mu);
      double deadline = c.monotonic() + 1 + i;
      c.wait_until(lock, cv, deadline, [] { return false; });
      return c.monotonic() - deadline;
    }));
  }
  await_waiters(c, kThreads);
  for (int step = 0; step < 400; ++step) c.advance(0.025);
  for (auto& f : woke) {
    ASSERT_TRUE(eventually_ready(f));
    EXPECT_GE(f.get(), 0.0);
  }
  EXPECT_EQ(c.waiters(), 0);
}

TEST_F(ProcessClock, SetClockInstallsAndRestores) {
  EXPECT_EQ(&clock(), test_clock_.get());
  EXPECT_EQ(clock().monotonic(), 1000.0);
  set_clock(nullptr);
  EXPECT_NE(dynamic_cast<SystemClock*>(&clock()), nullptr);
}

TEST_F(ProcessClock, EventFlagAndTimeouts) {
  Event e;
  EXPECT_FALSE(e.is_set());
  EXPECT_FALSE(e.wait(0));
  e.set();
  EXPECT_TRUE(e.wait(0));
  EXPECT_TRUE(e.wait(-1));
  e.clear();
  EXPECT_FALSE(e.is_set());

  auto timed = std::async(std::launch::async, [&] { return e.wait(30); });
  await_waiters(*test_clock_, 1);
  test_clock_->advance(30);
  ASSERT_TRUE(eventually_ready(timed));
  EXPECT_FALSE(timed.get());
}

TEST_F(ProcessClock, EventWithoutLimitWakesOnSet) {
  Event e;
  auto forever = std::async(std::launch::async, [&] { return e.wait(-1); });
  await_waiters(*test_clock_, 1);
  test_clock_->advance(1e9);
  await_waiters(*test_clock_, 1);  // it looked at the moved clock and waits on
  EXPECT_EQ(forever.wait_for(0s), std::future_status::timeout);
  e.set();
  ASSERT_TRUE(eventually_ready(forever));
  EXPECT_TRUE(forever.get());
}

TEST_F(ProcessClock, EventWaitForWorkEndsWhenTheWorkIsMarkedDoneOrTheFlagIsSet) {
  Event e;
  bool done = false;
  auto finished = std::async(std::launch::async, [&] { return e.wait([&] { return done; }, 5); });
  await_waiters(*test_clock_, 1);
  e.finish([&] { done = true; });  // wakes the waiter before its next look
  ASSERT_TRUE(eventually_ready(finished));
  EXPECT_TRUE(finished.get());

  done = false;
  auto cancelled = std::async(std::launch::async, [&] { return e.wait([&] { return done; }, 5); });
  await_waiters(*test_clock_, 1);
  e.set();
  ASSERT_TRUE(eventually_ready(cancelled));
  EXPECT_FALSE(cancelled.get());
  // A set flag wins over work already done.
  done = true;
  EXPECT_FALSE(e.wait([&] { return done; }, 5));
}

// Swapping the process clock while a thread waits on the old one must not pull the old clock
// out from under it.
TEST_F(ProcessClock, SwapWhileWaitingKeepsOldClockAlive) {
  std::weak_ptr<TestClock> old = test_clock_;
  auto sleeper = std::async(std::launch::async, [] { clock().sleep(5); });
  await_waiters(*test_clock_, 1);
  std::shared_ptr<TestClock> first = std::move(test_clock_);
  test_clock_ = std::make_shared<TestClock>();
  set_clock(test_clock_);
  first->advance(5);
  first.reset();
  ASSERT_TRUE(eventually_ready(sleeper));
  EXPECT_FALSE(old.expired());
}

// TZ is changed without tzset: each call must read it again itself.
TEST(LocalTime, FollowsTzAtEachCall) {
  ::testing::ScopedTimeZone kept;
  ::setenv("TZ", "XYZ-3", 1);
  EXPECT_EQ(local_day_key(1'750'000'000), "2025-06-15");
  EXPECT_EQ(format_local(1'750'000'000, "%a %A %b %B %d %H:%M:%S"),
            "Sun Sunday Jun June 15 18:06:40");
  EXPECT_EQ(local_tm(1'750'000'000).tm_hour, 18);
  ::setenv("TZ", "ABC+10", 1);
  EXPECT_EQ(format_local(1'750'000'000, "%Y-%m-%d %H:%M"), "2025-06-15 05:06");
  EXPECT_EQ(format_local(-1.5, "%Y-%m-%d %H:%M:%S"), "1969-12-31 13:59:58");  // floors
  EXPECT_EQ(format_local(0, ""), "");
  std::string wide(300, 'x');
  EXPECT_EQ(format_local(0, (wide + "%Y").c_str()), wide + "1969");
}

}  // namespace
}  // namespace base
