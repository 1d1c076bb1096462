#include "vimbry/tools/calendar/calendar_questions.h"

#include <gtest/gtest.h>

#include "vimbry/test_home.h"
#include "vimbry/test_stand_in_tools.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {
namespace {

namespace fm = platform::fm;

struct MeetingCase {
  const char* name;
  const char* text;
  std::vector<std::string> earlier;  // newest first
  std::optional<int> ahead;
};

class MeetingAsked : public ::testing::TestWithParam<MeetingCase> {};

TEST_P(MeetingAsked, CountsFollowUpsBackToTheQuestion) {
  const MeetingCase& c = GetParam();
  EXPECT_EQ(meetingAsked(c.text, c.earlier), c.ahead);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeetingAsked,
    ::testing::Values(
        MeetingCase{"Next", "what's my next meeting", {}, 1},
        MeetingCase{"CapitalsIgnored", "My NEXT Meeting?", {}, 1},
        MeetingCase{"AndThen", "and then?", {"what's my next meeting"}, 2},
        MeetingCase{"AfterThat", "and after that?", {"and then?", "what's my next meeting"}, 3},
        MeetingCase{"CheckAgainRepeats", "check again", {"what's my next meeting"}, 1},
        MeetingCase{"FollowUpAndQuestionInOne", "what is after the next meeting", {}, 2},
        MeetingCase{"WithSomeone", "my next meeting with Dana", {}, std::nullopt},
        MeetingCase{"AnotherQuestionEndsTheSearch", "and then?", {"what's the weather", "what's my next meeting"},
                    std::nullopt},
        MeetingCase{"MessagesRunOut", "and then?", {}, std::nullopt},
        MeetingCase{"NoMeetingWords", "what time is it", {}, std::nullopt},
        MeetingCase{"Hebrew", "מה הפגישה הבאה שלי", {}, 1},
        MeetingCase{"HebrewAfterIt", "ומה אחריה?", {"מה הפגישה הבאה שלי"}, 2},
        MeetingCase{"HebrewAfterNoonIsNoFollowUp", "אחרי הצהריים", {"מה הפגישה הבאה שלי"}, std::nullopt},
        MeetingCase{"HebrewWithSomeone", "הפגישה הבאה עם דנה", {}, std::nullopt},
        MeetingCase{"HebrewCheckAgain", "תבדוק שוב", {"מה הפגישה הבאה שלי"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct DayCase {
  const char* name;
  const char* text;
  const char* previous;
  std::optional<When> day;
};

class DayAsked : public TestHome, public ::testing::WithParamInterface<DayCase> {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    setTools({std::make_shared<NamedTool>("getWeather"), std::make_shared<NamedTool>("getEvents")}, {});
  }
  void TearDown() override {
    setTools({}, {});
    TestHome::TearDown();
  }
};

TEST_P(DayAsked, GivesTheFirstDayWordThatMatches) {
  const DayCase& c = GetParam();
  EXPECT_EQ(dayAsked(c.text, c.previous), c.day);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DayAsked,
    ::testing::Values(
        DayCase{"NextWeekBeforeNext", "am I free next week", "", When::nextWeek},
        DayCase{"ThisWeek", "what's on this week", "", When::thisWeek},
        DayCase{"TomorrowBeforeToday", "meetings tomorrow or today", "", When::tomorrow},
        DayCase{"Yesterday", "what was in my calendar yesterday", "", When::yesterday},
        DayCase{"Upcoming", "any upcoming meetings?", "", When::next},
        DayCase{"Tonight", "am I busy tonight", "", When::today},
        DayCase{"Monday", "my schedule on Monday", "", When::monday},
        DayCase{"Saturday", "do I have anything on saturday", "", When::saturday},
        DayCase{"CalendarWordsWithoutADay", "what's on my agenda", "", std::nullopt},
        DayCase{"NoCalendarWords", "what's the weather tomorrow", "", std::nullopt},
        DayCase{"FollowUpChoosingNoTool", "and on Sunday?", "what's on my calendar today", When::sunday},
        DayCase{"FollowUpLeadingElsewhere", "and the weather on Sunday?", "what's on my calendar today",
                std::nullopt},
        DayCase{"PreviousMessageGivesNoDay", "and after?", "what's on my calendar today", std::nullopt},
        DayCase{"HebrewNextWeek", "מה יש לי שבוע הבא", "", When::nextWeek},
        DayCase{"HebrewThisWeek", "מה ביומן השבוע", "", When::thisWeek},
        DayCase{"HebrewTomorrow", "יש לי פגישות מחר?", "", When::tomorrow},
        DayCase{"HebrewNext", "מה הפגישה הקרובה", "", When::next},
        DayCase{"HebrewToday", "אני פנוי היום?", "", When::today},
        DayCase{"HebrewTuesday", "מה הלו\"ז ביום שלישי", "", When::tuesday},
        DayCase{"HebrewSaturday", "יש לי משהו בשבת?", "", When::saturday},
        DayCase{"HebrewFollowUp", "ומחר?", "מה יש לי היום", When::tomorrow}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry::calendar
