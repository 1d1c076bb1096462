// Reaching the main thread: queued calls, waited calls and the modal alert.
#include "mac/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "base/log.h"
#include "mac/test_desktop.h"
#include "platform/kit/alert.h"

namespace mac {
namespace {
using platform::main_run_loop;

class Dispatch : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mu);
      logged.emplace_back(line);
    });
  }
  void TearDown() override {
    DesktopTest::TearDown();
    base::log::set_sink({});
  }
  std::vector<std::string> log_lines() {
    std::lock_guard lock(log_mu);
    return logged;
  }
  std::mutex log_mu;
  std::vector<std::string> logged;
};

TEST_F(Dispatch, OnMainCalledOnTheMainThreadRunsAtALaterTurn) {
  std::vector<std::string> order;
  main_run_loop().perform([&] {
    _on_main([&] { order.push_back("queued"); });
    order.push_back("caller goes on");
  });
  main_run_loop().run_pending();
  EXPECT_EQ(order, (std::vector<std::string>{"caller goes on", "queued"}));
}

TEST_F(Dispatch, CallsFromOneThreadRunInTheOrderQueued) {
  std::vector<int> order;
  for (int i = 0; i < 20; ++i) _on_main([&order, i] { order.push_back(i); }, i % 2 == 0);
  main_run_loop().run_pending();
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

// A modal call reaches a modal alert but waits while a menu is tracked; a plain call runs in
// every common mode.
TEST_F(Dispatch, ModesDecideWhereACallMayRun) {
  struct Case {
    platform::RunLoopMode state;
    bool modal;
    bool runs;
  };
  for (auto c : {Case{platform::ModalPanelRunLoopMode, true, true},
                 Case{platform::ModalPanelRunLoopMode, false, true},
                 Case{platform::EventTrackingRunLoopMode, true, false},
                 Case{platform::EventTrackingRunLoopMode, false, true}}) {
    platform::sim::reset_desktop();
    bool ran = false;
    main_run_loop().begin_mode(c.state);
    _on_main([&] { ran = true; }, c.modal);
    main_run_loop().run_pending();
    EXPECT_EQ(ran, c.runs) << "mode " << c.state << " modal " << c.modal;
    main_run_loop().end_mode();
    main_run_loop().run_pending();
    EXPECT_TRUE(ran) << "once the menu closes";
  }
}

TEST_F(Dispatch, AnErrorOnTheMainThreadIsLoggedAndTheLoopGoesOn) {
  bool after = false;
  _on_main([] { throw std::runtime_error("the window is gone"); });
  _on_main([] { throw 42; });
  _on_main([&] { after = true; });
  main_run_loop().run_pending();
  EXPECT_TRUE(after);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "Error on the main thread: std::runtime_error: the window is gone",
                             "Error on the main thread: int"}));
}

TEST_F(Dispatch, MainSyncGivesTheResultFromTheMainThread) {
  start_main_thread();
  auto caller = std::this_thread::get_id();
  auto result = _main_sync([caller] {
    EXPECT_NE(std::this_thread::get_id(), caller);
    EXPECT_TRUE(main_run_loop().is_main_thread());
    return std::string("from main");
  });
  EXPECT_EQ(result, "from main");
  EXPECT_EQ(_main_sync([] { return std::optional<int>(); }), std::nullopt)
      << "a call that gives nothing reads as a time-out";
  EXPECT_TRUE(_main_sync([] {}));
}

// The main thread is busy: the caller gives up after its time-out, and the late result, when
// it comes, is dropped without touching the caller's frame.
TEST_F(Dispatch, MainSyncFromAnotherThreadTimesOutCleanly) {
  auto clock = use_test_clock();
  std::atomic<bool> ran{false};
  std::optional<std::optional<int>> got;
  std::thread caller([&] {
    got = _main_sync(
        [&] {
          ran = true;
          return 7;
        },
        1.0);
  });
  while (clock->waiters() == 0) std::this_thread::yield();
  clock->advance(0.5);
  EXPECT_FALSE(got.has_value()) << "still waiting half-way";
  clock->advance(0.5);
  caller.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::nullopt);
  EXPECT_FALSE(ran);
  main_run_loop().run_pending();  // the main thread is free again: the call still runs
  EXPECT_TRUE(ran);
}

TEST_F(Dispatch, MainSyncOnTheMainThreadRunsAtOnceAndRaises) {
  bool raised = false;
  main_run_loop().perform([&] {
    EXPECT_EQ(_main_sync([] { return 3; }), 3);
    try {
      _main_sync([]() -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      raised = true;
    }
  });
  main_run_loop().run_pending();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(Dispatch, MainSyncWithAFailingCallGivesNothingAfterLogging) {
  start_main_thread();
  EXPECT_EQ(_main_sync([]() -> int { throw std::invalid_argument("bad"); }, 0.2), std::nullopt);
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{"Error on the main thread: std::invalid_argument: bad"}));
}

TEST_F(Dispatch, AskIsTrueOnlyForTheFirstButtonAndComesInFront) {
  pid = platform::sim::launch({0, "Mail", "com.apple.mail", "/Applications/Mail.app"});
  platform::workspace::activate(pid);
  std::vector<bool> answers;
  for (int button : {0, 1, 2}) {
    platform::sim::answer_alert(button);
    main_run_loop().perform([&] {
      answers.push_back(_ask("Update Orvessa?", "Version 2 is out.", {"Install", "Later", "Skip"}));
    });
    main_run_loop().run_pending();
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
  auto shown = platform::sim::shown_alerts();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].message_text, "Update Orvessa?");
  EXPECT_EQ(shown[0].informative_text, "Version 2 is out.");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Install", "Later", "Skip"}));
  EXPECT_EQ(platform::workspace::frontmost_application()->pid, ::getpid());
  EXPECT_EQ(platform::sim::activations().back(), std::make_pair(::getpid(), true));
}

// While the alert waits for its answer, a modal call still reaches the main thread; a timer of
// the default mode does not fire until the alert closes.
TEST_F(Dispatch, AModalCallRunsWhileAnAlertIsUp) {
  auto clock = use_test_clock();
  start_main_thread();
  std::atomic<bool> timer_fired{false};
  main_run_loop().perform(
      [&] { main_run_loop().schedule_timer(0.5, false, [&] { timer_fired = true; }); });
  std::atomic<bool> asked{false};
  _on_main([&] { asked = _ask("Quit?", "A meeting is being recorded.", {"Quit", "Cancel"}); });
  while (!platform::sim::alert_up()) std::this_thread::yield();
  auto seen = _main_sync([] { return platform::sim::alert_up(); });
  EXPECT_EQ(seen, true);
  _on_main([] {}, true);
  clock->advance(1.0);
  EXPECT_FALSE(timer_fired);
  platform::sim::answer_alert(0);
  while (platform::sim::alert_up()) std::this_thread::yield();
  // Two turns: the call that asked ends, then the timer that came due meanwhile fires.
  EXPECT_EQ(_main_sync([] { return 1; }), 1);
  EXPECT_EQ(_main_sync([] { return 2; }), 2);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(timer_fired);
}

}  // namespace
}  // namespace mac
