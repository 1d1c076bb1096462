// createEvent on a fixture calendar: the clock time, the day, the length, the confirmation and
// the result whose last line the main program reads to take the event back.
#include "vimbry/tools/calendar/create_event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vimbry/tools/calendar/test_calendar_changes.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Monday 2 March 2026, 10:00 in New York, an empty calendar titled "Work" as the default.
class CreateEventTest : public CalendarChangeTest {
 protected:
  void SetUp() override {
    CalendarChangeTest::SetUp();
    now(at(2026, 3, 2, 10));
    events({});
  }

  static ToolRun create(CreateEvent::Arguments arguments, std::optional<std::string> answer = "yes") {
    return running([&] { return CreateEvent::call(arguments); }, std::move(answer));
  }
  static std::string idIn(const std::string& result) {
    const std::string line = "\nEvent id: ";
    auto at = result.rfind(line);
    return at == std::string::npos ? "" : result.substr(at + line.size());
  }
};

TEST_F(CreateEventTest, TheClockTimeIsAnHourAndAMinuteInTheDaysRange) {
  struct Case {
    const char* time;
    std::optional<double> start;  // none: refused
  };
  const std::vector<Case> cases{
      {"9", at(2026, 3, 2, 9)},         {"9:5", at(2026, 3, 2, 9, 5)}, {"14:30:15", at(2026, 3, 2, 14, 30)},
      {" 14 : 30 ", at(2026, 3, 2, 14, 30)}, {"24:00", std::nullopt},   {"noon", std::nullopt},
      {"14:75", std::nullopt},          {"2pm", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    ToolRun run = create({"Lunch", When::today, c.time, std::nullopt, std::nullopt});
    if (!c.start) {
      EXPECT_EQ(run.result, std::string("Not a time: ") + c.time);
      EXPECT_THAT(run.questions(), IsEmpty());
      continue;
    }
    auto saved = platform::eventkit::EventStore().eventWithIdentifier(idIn(run.result));
    ASSERT_TRUE(saved) << run.result;
    EXPECT_EQ(saved->startDate, *c.start);
  }
}

TEST_F(CreateEventTest, WeekAndMonthWordsMeanTodayAndADayWordItsDay) {
  struct Case {
    When day;
    double start;
  };
  const std::vector<Case> cases{{When::next, at(2026, 3, 2, 15)},     {When::thisWeek, at(2026, 3, 2, 15)},
                                {When::nextWeek, at(2026, 3, 2, 15)}, {When::nextMonth, at(2026, 3, 2, 15)},
                                {When::tomorrow, at(2026, 3, 3, 15)}, {When::monday, at(2026, 3, 2, 15)},
                                {When::friday, at(2026, 3, 6, 15)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.day));
    ToolRun run = create({"Call", c.day, "15:00", std::nullopt, std::nullopt});
    auto saved = platform::eventkit::EventStore().eventWithIdentifier(idIn(run.result));
    ASSERT_TRUE(saved) << run.result;
    EXPECT_EQ(saved->startDate, c.start);
  }
}

TEST_F(CreateEventTest, TheLengthIs30MinutesUnlessSaidAndNeverUnder5) {
  struct Case {
    std::optional<long long> minutes;
    long long length;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, 30}, {2, 5}, {0, 5}, {-10, 5}, {90, 90}}) {
    ToolRun run = create({"Call", When::today, "15:00", c.minutes, std::nullopt});
    EXPECT_THAT(run.result, ::testing::HasSubstr(", Monday, Mar 2, 15:00, " + std::to_string(c.length) + " min, "));
    auto saved = platform::eventkit::EventStore().eventWithIdentifier(idIn(run.result));
    ASSERT_TRUE(saved) << run.result;
    EXPECT_EQ(saved->endDate - saved->startDate, c.length * 60);
  }
  // Seconds past 64 bits are answered before anything is asked.
  ToolRun tooLong = create({"Call", When::today, "15:00", 200'000'000'000'000'000LL, std::nullopt});
  EXPECT_EQ(tooLong.result, "Not added: 200000000000000000 minutes is longer than a calendar can hold.");
  EXPECT_THAT(tooLong.questions(), IsEmpty());
}

// A calendar's files hold no year after 3000: the longest meeting ends in its last second and is
// read back as saved, one a minute longer is refused before anything is asked.
TEST_F(CreateEventTest, AMeetingEndsWithinTheYearsACalendarWrites) {
  const double start = at(2026, 3, 2, 15);
  const long long longest = static_cast<long long>((32535215999 - start) / 60);
  ToolRun run = create({"Call", When::today, "15:00", longest, std::nullopt});
  auto saved = platform::eventkit::EventStore().eventWithIdentifier(idIn(run.result));
  ASSERT_TRUE(saved) << run.result;
  EXPECT_EQ(saved->endDate, start + static_cast<double>(longest) * 60);

  for (long long minutes : {longest + 1, 100'000'000'000LL}) {
    ToolRun refused = create({"Call", When::today, "15:00", minutes, std::nullopt});
    EXPECT_EQ(refused.result, "Not added: " + std::to_string(minutes) + " minutes is longer than a calendar can hold.");
    EXPECT_THAT(refused.questions(), IsEmpty());
  }
}

TEST_F(CreateEventTest, TheUserSeesWhatIsAddedAndTheResultEndsWithItsId) {
  ToolRun run = create({"Dentist", When::tomorrow, "9:30", 45, "Main St 5"});
  EXPECT_EQ(run.lines[0], (base::Json{{"status", "Preparing the meeting…"}}));
  EXPECT_THAT(run.questions(), ElementsAre(base::Json{{"title", "Orvessa: add this to your calendar?"},
                                                      {"details", "Dentist\nTuesday, Mar 3, 09:30, 45 min\nMain St 5\nWork"},
                                                      {"button", "Add"}}));
  const std::string id = idIn(run.result);
  EXPECT_EQ(run.result, "Added \"Dentist\", Tuesday, Mar 3, 09:30, 45 min, to the calendar. No one was invited.\nEvent id: " + id);
  auto saved = platform::eventkit::EventStore().eventWithIdentifier(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->title, "Dentist");
  EXPECT_EQ(saved->location, "Main St 5");
  EXPECT_EQ(saved->calendar->calendarIdentifier, "work");

  // A location given empty still has its line.
  run = create({"Walk", When::today, "18:00", std::nullopt, ""});
  EXPECT_EQ(run.questions()[0]["details"], "Walk\nMonday, Mar 2, 18:00, 30 min\n\nWork");
}

TEST_F(CreateEventTest, AHebrewMessageIsAnsweredInHebrewUpToTheEnglishIdLine) {
  inHebrew = true;
  ToolRun run = create({"רופא שיניים", When::tomorrow, "9:30", std::nullopt, std::nullopt});
  EXPECT_EQ(run.lines[0], (base::Json{{"status", "מכין את הפגישה…"}}));
  EXPECT_EQ(run.questions()[0], (base::Json{{"title", "להוסיף ליומן?"},
                                            {"details", "רופא שיניים\nיום שלישי, 3 במרץ, 9:30, 30 min\nWork"},
                                            {"button", "הוסף"}}));
  const std::string id = idIn(run.result);
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(run.result, "נוסף \"רופא שיניים\", יום שלישי, 3 במרץ, 9:30, 30 min, ליומן. לא נשלחו הזמנות.\nEvent id: " + id);
  EXPECT_EQ(create({"x", When::today, "25:00", std::nullopt, std::nullopt}).result, "Not a time: 25:00");
}

TEST_F(CreateEventTest, ARefusalOrAFailedSaveAddsNothing) {
  EXPECT_EQ(create({"Call", When::today, "15:00", std::nullopt, std::nullopt}, "no").result,
            "Not added: the user did not let it.");
  inHebrew = true;
  EXPECT_EQ(create({"Call", When::today, "15:00", std::nullopt, std::nullopt}, std::nullopt).result,
            "לא נוסף: המשתמש לא אישר.");
  EXPECT_THAT(stored(), IsEmpty());

  write("eventkit.json", R"({"me": ["me@example.com"]})");
  ToolRun run = create({"Call", When::today, "15:00", std::nullopt, std::nullopt});
  EXPECT_EQ(run.result, "Not added: No calendar has been set.");
  EXPECT_EQ(run.questions()[0]["details"], "Call\nיום שני, 2 במרץ, 15:00, 30 min\n");
  EXPECT_THAT(stored(), IsEmpty());

  allow("denied");
  EXPECT_EQ(create({"Call", When::today, "15:00", std::nullopt, std::nullopt}).result,
            "Orvessa may not use the calendar: System Settings, Privacy & Security, Calendars");
}

}  // namespace
}  // namespace vimbry::calendar
