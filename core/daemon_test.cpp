#include "core/daemon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace core {
namespace {

// Destroyed with the thread's captures; counts how many are gone.
struct Capture {
  explicit Capture(std::atomic<int>& gone) : gone(&gone) {}
  Capture(const Capture& other) = default;
  ~Capture() { ++*gone; }
  std::atomic<int>* gone;
};

TEST(ThreadGroup, WaitReturnsOnceEveryThreadAndWhatItCapturedAreGone) {
  auto group = ThreadGroup::create();
  std::atomic<int> gone{0};
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> inner_ran{false};
  {
    auto held = std::make_shared<Capture>(gone);
    group->start("group_outer", [held, released, group, &inner_ran] {
      released.wait();
      // A thread the group's own thread starts is waited for as well.
      group->start("group_inner", [&inner_ran] { inner_ran = true; });
    });
  }
  auto waiting = std::async(std::launch::async, [&] { group->wait(); });
  EXPECT_EQ(group->running(), 1u);
  release.set_value();
  waiting.get();
  EXPECT_EQ(group->running(), 0u);
  EXPECT_TRUE(inner_ran);
  EXPECT_EQ(gone, 1);  // the last copy of the capture died before wait returned
}

TEST(ThreadGroup, AThreadCannotWaitForItsOwnGroup) {
  auto group = ThreadGroup::create();
  std::promise<bool> refused;
  group->start("group_self", [group, &refused] {
    try {
      group->wait();
      refused.set_value(false);
    } catch (const std::logic_error&) {
      refused.set_value(true);
    }
  });
  EXPECT_TRUE(refused.get_future().get());
  group->wait();
}

}  // namespace
}  // namespace core
