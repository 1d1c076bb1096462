#include "agent/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/clock.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"

namespace agent::detail {
namespace {

class Now : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock_); }
  void TearDown() override { base::set_clock(nullptr); }
  ::testing::ScopedTimeZone utc_{"UTC"};
  // Thursday, 8 January 2026, 09:05 UTC.
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>(1767863100.0);
};

TEST_F(Now, InEitherLanguage) {
  EXPECT_EQ(_now("Hebrew"), "יום חמישי, 8.1.2026, 09:05");
  EXPECT_EQ(_now("English"), "Thursday, January 8, 2026, 09:05");
  clock_->set_time(1767863100.0 + 2 * 86400 + 15 * 3600);  // Sunday 11 January, 00:05
  EXPECT_EQ(_now("Hebrew"), "יום ראשון, 11.1.2026, 00:05");
  EXPECT_EQ(_now("English"), "Sunday, January 11, 2026, 00:05");
}

TEST(HebrewDays, OnlyWholeCapitalisedNames) {
  EXPECT_EQ(_hebrew_days("Thursday at 9, and Friday."),
            "Thursday (יום חמישי) at 9, and Friday (יום שישי).");
  EXPECT_EQ(_hebrew_days("thursday Mondays SundayX"), "thursday Mondays SundayX");
}

TEST(Zone, NameAfterZoneinfoOrAnAbbreviation) {
  testing::TempHome home;
  namespace fs = std::filesystem;
  fs::create_directories(home / "usr/share/zoneinfo/Asia");
  { std::ofstream(home / "usr/share/zoneinfo/Asia/Jerusalem") << "TZif"; }
  fs::create_symlink(home / "usr/share/zoneinfo/Asia/Jerusalem", home / "localtime");
  EXPECT_EQ(_zone(home / "localtime"), "Asia/Jerusalem");

  { std::ofstream(home / "elsewhere") << "TZif"; }
  fs::create_symlink(home / "elsewhere", home / "odd");
  EXPECT_EQ(_zone(home / "odd").find('/'), std::string::npos);
}

}  // namespace
}  // namespace agent::detail
