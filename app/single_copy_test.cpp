// Two real copies of the program on one simulated Mac, over a real lock file: the second asks
// the user, and either quits or has the first one quit and takes its place.
#include <gtest/gtest.h>

#include "app/test_programs.h"
#include "base/files.h"
#include "base/process.h"
#include "platform/kit/alert.h"
#include "testing/fixtures/temp_home.h"
#include "testing/returning_user.h"
#include "testing/scoped_variable.h"

namespace app {
namespace {

class SingleCopy : public testing::TempHomeTest {
 protected:
  void SetUp() override { testing::returning_user(home.path()); }

  base::ProcessOptions program() {
    base::ProcessOptions o;
    o.argv = {ORVESSA};
    o.env_set["HOME"] = home.path().string();
    o.env_unset = {"KELBRIN_SIM_DIR"};
    return o;
  }
  // The test answers and reads the alerts of the simulated Mac its copies share, the one under
  // this home: a folder exported for running the program by hand is neither theirs nor its.
  testing::ScopedVariable sim_dir{"KELBRIN_SIM_DIR", std::nullopt};
  // A copy that runs until its standard input closes, once it says it runs.
  std::unique_ptr<base::Child> running_copy() {
    auto copy = std::make_unique<base::Child>(program());
    for (;;) {
      auto line = copy->read_line(60);
      if (!line) {
        ADD_FAILURE() << "the copy ended before it ran: " << copy->take_stderr();
        break;
      }
      if (*line == "Orvessa running.") break;
    }
    return copy;
  }
  std::string lock_holder() {
    return base::files::read(home / ".kelbrin.lock").value_or("(no lock file)");
  }
  void expect_asked_once() {
    auto shown = platform::sim::alerts_shown_elsewhere();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message_text, "Orvessa is already running");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Quit the Other One"}));
  }
};

TEST_F(SingleCopy, OkMakesTheSecondCopyQuit) {
  auto first = running_copy();
  EXPECT_EQ(lock_holder(), std::to_string(first->pid()));
  platform::sim::answer_alert_elsewhere("OK");

  auto second = base::run_process(program(), "", 60);

  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(second.out.ends_with("Another Orvessa is running: this one quits.\n")) << second.out;
  expect_asked_once();
  EXPECT_TRUE(first->running());
  EXPECT_EQ(lock_holder(), std::to_string(first->pid()));
}

TEST_F(SingleCopy, QuittingTheOtherOneHandsTheLockToTheSecondCopy) {
  auto first = running_copy();
  platform::sim::answer_alert_elsewhere("Quit the Other One");

  auto second = running_copy();

  expect_asked_once();
  // The first copy's input is still open: only the interrupt ended it.
  auto ended = first->wait(30);
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_EQ(lock_holder(), std::to_string(second->pid()));
  EXPECT_EQ(second->wait(60).exit_code, 0);
}

}  // namespace
}  // namespace app
