#include "mac/sleep_setting.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/fixtures/temp_home.h"

namespace mac {
namespace {

// The real `osascript` and `pmset` stand-ins; the administrator's password prompt answers as
// the simulated Mac is told.
class SleepSetting : public ::testing::TempHomeTest {
 protected:
  void answer_password_prompt(const std::string& answer) {
    base::files::make_private_dir(platform::sim_dir());
    base::files::write_atomic(platform::sim_dir() / "osascript.json",
                              R"({"administrator": ")" + answer + "\"}");
  }
};

TEST_F(SleepSetting, AnAllowedPromptChangesTheSettingThroughTheFixedLine) {
  EXPECT_FALSE(sleep_disabled());
  EXPECT_TRUE(set_sleep_disabled(true));
  EXPECT_TRUE(sleep_disabled());
  EXPECT_TRUE(set_sleep_disabled(false));
  EXPECT_FALSE(sleep_disabled());

  auto scripts = platform::sim::program_runs("osascript");
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], (std::vector<std::string>{
                            "-e", "-- administrator shell\ndo shell script \"/usr/bin/pmset -a "
                                  "disablesleep 1\" with administrator privileges"}));
  EXPECT_EQ(scripts[1][1].find("disablesleep 0\""), scripts[0][1].find("disablesleep 1\""));
  auto settings = platform::sim::program_runs("pmset");
  EXPECT_EQ(settings[1], (std::vector<std::string>{"-a", "disablesleep", "1"}));
}

TEST_F(SleepSetting, ACancelledPromptChangesNothing) {
  answer_password_prompt("cancel");
  EXPECT_FALSE(set_sleep_disabled(true));
  EXPECT_FALSE(sleep_disabled());
  for (const auto& argv : platform::sim::program_runs("pmset"))
    EXPECT_EQ(argv, std::vector<std::string>{"-g"});
}

TEST_F(SleepSetting, AFailingCommandIsNoChange) {
  base::files::make_private_dir(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "programs.json",
                            R"({"/usr/bin/pmset": "/bin/false"})");
  EXPECT_FALSE(set_sleep_disabled(true));
  EXPECT_FALSE(sleep_disabled());
}

}  // namespace
}  // namespace mac
