// One running copy, in this process on the test clock: the lock file, the grace for a copy
// that is ending, and the alert with its "Quit the Other One" for a copy that holds no lock.
// The race between two real copies over a real lock is the program's own test (app/).
#include "mac/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "base/files.h"
#include "base/log.h"
#include "mac/test_desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"

namespace mac {
namespace {

std::atomic<int> interrupts{0};

class SingleInstance : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    reset_single_instance();
    clock = std::make_shared<base::SkippingClock>();
    base::set_clock(clock);
    // A SIGINT to this very process would end the test run: count it instead.
    interrupts = 0;
    previous = std::signal(SIGINT, [](int) { ++interrupts; });
  }
  void TearDown() override {
    std::signal(SIGINT, previous);
    reset_single_instance();
    DesktopTest::TearDown();
  }

  // single_instance on the main thread, with the seconds it waited: every wait passes at once,
  // the clock moved on by exactly its length.
  std::pair<bool, double> check() {
    std::optional<bool> result;
    double start = clock->monotonic();
    platform::main_run_loop().perform([&] { result = single_instance(); });
    platform::main_run_loop().run_pending();
    return {result.value(), clock->monotonic() - start};
  }
  pid_t old_copy(platform::sim::OnTerminate answer) {
    pid_t pid = platform::sim::launch({0, "Orvessa", "com.kelbrin", "/Applications/Orvessa.app"});
    platform::sim::on_terminate(pid, answer);
    return pid;
  }

  std::shared_ptr<base::SkippingClock> clock;
  void (*previous)(int) = SIG_DFL;
};

TEST_F(SingleInstance, TheOnlyCopyTakesTheLockAndWritesItsIdWithoutALineEnd) {
  auto [goes_on, took] = check();
  EXPECT_TRUE(goes_on);
  EXPECT_LT(took, 0.01);
  EXPECT_EQ(base::files::read(LOCK_PATH()), std::to_string(::getpid()));
  EXPECT_EQ(base::files::mode_of(LOCK_PATH()), 0600);
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
}

TEST_F(SingleInstance, ACopyThatEndsWithinTheGraceGoesUnasked) {
  base::files::write_atomic(LOCK_PATH(), "12345");  // an ended holder's id
  pid_t starter = old_copy(platform::sim::OnTerminate::ignore);
  platform::sim::end_after(starter, 2.5);
  auto [goes_on, took] = check();
  EXPECT_TRUE(goes_on);
  EXPECT_NEAR(took, 2.6, 0.11) << "checked every 0.2 s";
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
  EXPECT_TRUE(platform::sim::terminate_requests().empty());
  EXPECT_EQ(base::files::read(LOCK_PATH()), std::to_string(::getpid()));
}

TEST_F(SingleInstance, ABuildWithoutTheLockIsForcedToQuitAfterTenSeconds) {
  pid_t old = old_copy(platform::sim::OnTerminate::ignore);
  platform::sim::answer_alert(1);  // "Quit the Other One"
  auto [goes_on, took] = check();
  EXPECT_TRUE(goes_on);
  auto shown = platform::sim::shown_alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message_text, "Orvessa is already running");
  EXPECT_EQ(shown[0].informative_text,
            "Only one Orvessa can run at a time: two would both fix your typing and take the same "
            "keys. The one running is in the menu bar. Quit it to open this one instead.");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Quit the Other One"}));
  EXPECT_EQ(interrupts, 0) << "the lock file holds this copy's own id: no signal";
  EXPECT_EQ(platform::sim::terminate_requests(),
            (std::vector<std::pair<pid_t, bool>>{{old, false}, {old, true}}));
  EXPECT_NEAR(took, 13, 0.3) << "3 s of grace, then 10 s for the copy to obey";
  EXPECT_FALSE(platform::workspace::application_with_pid(old));
}

TEST_F(SingleInstance, ACopyThatObeysIsNotForced) {
  pid_t old = old_copy(platform::sim::OnTerminate::end_late);
  platform::sim::on_terminate(old, platform::sim::OnTerminate::end_late, 4);
  platform::sim::answer_alert(1);
  EXPECT_TRUE(check().first);
  EXPECT_EQ(platform::sim::terminate_requests(),
            (std::vector<std::pair<pid_t, bool>>{{old, false}}));
}

TEST_F(SingleInstance, OkKeepsTheOtherCopyAndThisOneQuits) {
  pid_t old = old_copy(platform::sim::OnTerminate::obey);
  platform::sim::answer_alert(0);
  EXPECT_FALSE(check().first);
  EXPECT_TRUE(platform::sim::terminate_requests().empty());
  EXPECT_TRUE(platform::workspace::application_with_pid(old));
}

TEST_F(SingleInstance, ALockFileThatCannotBeOpenedLeavesTheBundleIdentifierToDecide) {
  std::vector<std::string> log;
  base::log::set_sink([&](std::string_view line) { log.emplace_back(line); });
  std::filesystem::create_directories(LOCK_PATH());  // a folder where the file should be
  EXPECT_TRUE(check().first);
  pid_t old = old_copy(platform::sim::OnTerminate::obey);
  platform::sim::answer_alert(1);
  EXPECT_TRUE(check().first);
  EXPECT_FALSE(platform::workspace::application_with_pid(old));
  base::log::set_sink(nullptr);
  ASSERT_EQ(log.size(), 1u) << "said once";
  EXPECT_NE(log[0].find("Opening the lock file " + LOCK_PATH().string()), std::string::npos);
}

}  // namespace
}  // namespace mac
