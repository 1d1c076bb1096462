#pragma once
// The memory store's tests run in a temporary home with a test clock and no new-rows hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

  // Keeps one new row.
  static void keep_row(std::string app, std::string channel, std::string sender, std::string direction,
                       std::string text, double ts, base::Json context = nullptr) {
    ASSERT_EQ(memory::add({{std::move(app), std::move(channel), std::move(sender), std::move(direction),
                            std::move(text), ts, std::move(context)}})
                  .size(),
              1u);
  }

  ::testing::TempHome home_;
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>(1'750'000'000.0);
};

}  // namespace memory::testing_home
