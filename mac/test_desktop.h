#pragma once
// A fresh simulated desktop for each test of the back end: applications with windows and a
// focused field, the main run loop on a thread the test owns, and a test clock.
#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "mac/sim_mac.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "testing/fixtures/temp_home.h"

namespace mac::testing {

namespace ax = platform::ax;

class DesktopTest : public ::testing::TempHomeTest {
 protected:
  void SetUp() override { platform::sim::reset_desktop(); }
  // The desktop goes back to a fresh one: no application of the test's is left running.
  void TearDown() override {
    stop_main_thread();
    base::set_clock(nullptr);
    platform::sim::reset_desktop();
  }

  // An application in front, with a window holding one text field that has the focus.
  std::shared_ptr<ax::sim::TextField> front_field(const std::string& text,
                                                  const std::string& app = "TextEdit",
                                                  const std::string& role = "AXTextField") {
    FrontField front = open_front_field(text, app, role);
    pid = front.pid;
    window = front.window;
    return front.field;
  }

  // The main run loop, run by a thread of the test's own until the test ends.
  void start_main_thread() {
    main_thread = std::thread([] { platform::main_run_loop().run(); });
    while (!platform::main_run_loop().running()) std::this_thread::yield();
  }
  void stop_main_thread() {
    if (!main_thread.joinable()) return;
    platform::main_run_loop().stop();
    main_thread.join();
  }

  std::shared_ptr<base::TestClock> use_test_clock() {
    auto clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    return clock;
  }

  pid_t pid = 0;
  std::shared_ptr<ax::sim::Node> window;
  std::thread main_thread;
};

// Runs fn on a thread of its own, advancing the test clock whenever it waits, until it ends.
template <class F>
auto with_clock_running(base::TestClock& clock, F fn) {
  using R = decltype(fn());
  std::optional<R> result;
  std::atomic<bool> done{false};
  std::thread t([&] {
    result = fn();
    done = true;
  });
  while (!done) {
    if (clock.waiters() > 0) clock.advance(0.02);
    std::this_thread::yield();
  }
  t.join();
  return *result;
}

}  // namespace mac::testing
