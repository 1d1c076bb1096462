#pragma once
// The memory store's tests run in a temporary home with a test clock and no new-rows hook.
#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "memory/memory.h"
#include "testing/temp_home.h"

namespace memory::testing_home {

class MemoryHome : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_clock(clock_);
    memory::set_on_new({});
  }
  void TearDown() override {
    memory::set_on_new({});
    base::set_clock(nullptr);
  }

  ::testing::TempHome home_;
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>(1'750'000'000.0);
};

}  // namespace memory::testing_home
