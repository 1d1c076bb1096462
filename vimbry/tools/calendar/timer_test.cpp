// setTimer on the test clock: how long the shell sleeps, what it is started with, and the one
// timer a message may set. /bin/sh is a fake that logs how it was started, so no timer of
// these cases rings.
#include "vimbry/tools/calendar/timer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <system_error>

#include "testing/eventually.h"
#include "vimbry/tools/calendar/test_calendar_changes.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Monday 2 March 2026, 08:00 in New York.
class SetTimerTest : public CalendarChangeTest {
 protected:
  void SetUp() override {
    CalendarChangeTest::SetUp();
    now(at(2026, 3, 2, 8));
    SetTimer::set = false;
    fakes().add("/bin/sh", {{}});
  }
  void TearDown() override {
    SetTimer::set = false;
    CalendarChangeTest::TearDown();
  }

  static std::string setting(SetTimer::Arguments arguments) {
    return running([&] { return SetTimer::call(arguments); }).result;
  }
  // The arguments of each shell started so far, once that many have logged their start.
  std::vector<std::vector<std::string>> shells(std::size_t count) {
    ::testing::eventually([&] { return fakes().runs().size() >= count; });
    std::vector<std::vector<std::string>> started;
    for (const auto& run : fakes().runs()) started.push_back(run.argv);
    return started;
  }
};

TEST_F(SetTimerTest, TheShellSleepsUntilTheTimeAsked) {
  struct Case {
    std::optional<long long> minutes;
    std::optional<std::string> at;
    const char* seconds;
    const char* rings;
  };
  const std::vector<Case> cases{
      {10, std::nullopt, "600", "08:10"},
      {10, "09:00", "3600", "09:00"},       // the clock time decides
      {std::nullopt, "07:30", "84600", "07:30"},  // gone today, so tomorrow
      {std::nullopt, "7", "82800", "07:00"},
      {std::nullopt, "7:30 pm", "82800", "07:00"},  // "30 pm" is no number
      {std::nullopt, " 08 : 01 ", "60", "08:01"},
  };
  std::size_t started = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    SetTimer::set = false;
    EXPECT_EQ(setting({c.minutes, c.at, "Tea"}), std::string("Set: \"Tea\" at ") + c.rings + ".");
    auto argv = shells(++started);
    ASSERT_EQ(argv.size(), started);
    ASSERT_EQ(argv.back().size(), 5u);
    EXPECT_EQ(argv.back()[3], c.seconds);
    EXPECT_TRUE(SetTimer::set);
  }
}

TEST_F(SetTimerTest, ATimeItCannotReadOrNoDelaySetsNothing) {
  struct Case {
    std::optional<long long> minutes;
    std::optional<std::string> at;
    const char* answer;
  };
  const std::vector<Case> cases{
      {std::nullopt, "24:00", "Not a time: 24:00"},
      {std::nullopt, "-1:00", "Not a time: -1:00"},
      {std::nullopt, " noon ", "Not a time:  noon "},
      {std::nullopt, "7:75", "Not a time: 7:75"},
      {5, "", "Not a time: "},
      {0, std::nullopt, "Not set: how long, or at what time?"},
      {-5, std::nullopt, "Not set: how long, or at what time?"},
      {std::nullopt, std::nullopt, "Not set: how long, or at what time?"},
      {std::numeric_limits<long long>::max(), std::nullopt, "Not set: how long, or at what time?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(setting({c.minutes, c.at, std::nullopt}), c.answer);
    EXPECT_FALSE(SetTimer::set);
  }
  EXPECT_THAT(fakes().runs(), IsEmpty());
}

TEST_F(SetTimerTest, AFractionOfASecondCountsWhole) {
  now(at(2026, 3, 2, 7) + 0.4);
  EXPECT_EQ(setting({std::nullopt, "07:30", "Wake"}), "Set: \"Wake\" at 07:30.");
  EXPECT_EQ(shells(1).back()[3], "1800");
}

TEST_F(SetTimerTest, OneTimerAMessage) {
  EXPECT_EQ(setting({10, std::nullopt, "Tea"}), "Set: \"Tea\" at 08:10.");
  EXPECT_EQ(setting({20, std::nullopt, "Eggs"}), "Already set, once is enough.");
  EXPECT_EQ(shells(1).size(), 1u);
  inHebrew = true;
  EXPECT_EQ(setting({20, std::nullopt, "Eggs"}), "כבר הוגדר, פעם אחת מספיקה.");
}

TEST_F(SetTimerTest, TheLabelGoesToTheShellAsItsLastArgument) {
  fakes().use("/usr/bin/osascript", "/opt/it's here/osascript");
  EXPECT_EQ(setting({1, std::nullopt, "Tea \"now\"; $(rm -rf ~)"}), "Set: \"Tea \"now\"; $(rm -rf ~)\" at 08:01.");
  const std::string command =
      "sleep \"$1\"; '/opt/it'\\''s here/osascript' -e 'on run argv' -e 'display notification (item 1 of argv) with "
      "title \"Orvessa\" sound name \"Glass\"' -e 'end run' \"$2\"";
  EXPECT_THAT(shells(1).back(), ElementsAre("-c", command, "sh", "60", "Tea \"now\"; $(rm -rf ~)"));

  // On a Mac the notifier is where the command names it, and the command is the same text.
  SetTimer::set = false;
  fakes().use("/usr/bin/osascript", "/usr/bin/osascript");
  setting({1, std::nullopt, ""});
  EXPECT_THAT(shells(2).back(), ElementsAre("-c", std::string(SetTimer::command), "sh", "60", ""));
}

TEST_F(SetTimerTest, TheDefaultLabelAndTheAnswerSpeakTheMessagesLanguage) {
  EXPECT_EQ(setting({5, std::nullopt, std::nullopt}), "Set: \"Time's up\" at 08:05.");
  EXPECT_EQ(shells(1).back()[4], "Time's up");
  SetTimer::set = false;
  EXPECT_EQ(setting({5, std::nullopt, ""}), "Set: \"\" at 08:05.");
  EXPECT_EQ(shells(2).back()[4], "");
  SetTimer::set = false;
  inHebrew = true;
  EXPECT_EQ(setting({5, std::nullopt, std::nullopt}), "הוגדר: \"הזמן נגמר\" ב-08:05.");
  EXPECT_EQ(shells(3).back()[4], "הזמן נגמר");
  SetTimer::set = false;
  EXPECT_EQ(setting({0, std::nullopt, std::nullopt}), "לא הוגדר: לכמה זמן, או לאיזו שעה?");
}

TEST_F(SetTimerTest, AShellThatCannotStartIsThrownAndLeavesTheFlag) {
  fakes().use("/bin/sh", (root / "no-shell").string());
  EXPECT_THROW(setting({10, std::nullopt, "Tea"}), std::system_error);
  EXPECT_FALSE(SetTimer::set);
}

}  // namespace
}  // namespace vimbry::calendar
