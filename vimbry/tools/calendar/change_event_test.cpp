// changeEvent on fixture calendars: which meeting a search finds, moving one (only the user's
// own, one occurrence of a series) and answering an invitation through the Calendar script.
#include "vimbry/tools/calendar/change_event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vimbry/tools/calendar/test_calendar_changes.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Change = ChangeEvent::Change;

constexpr const char* invitedBy = "ORGANIZER;CN=Dana Levi:mailto:dana@example.com";
constexpr const char* myReply = "ATTENDEE;CN=Me;PARTSTAT=NEEDS-ACTION:mailto:me@example.com";
constexpr const char* danaComes = "ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com";
constexpr const char* calendarNotControlled =
    "Orvessa may not control Calendar: System Settings, Privacy & Security, Accessibility and Automation";

// Monday 2 March 2026, 10:00 in New York.
class ChangeEventTest : public CalendarChangeTest {
 protected:
  void SetUp() override {
    CalendarChangeTest::SetUp();
    now(at(2026, 3, 2, 10));
  }

  FixtureEvent on(int day, int hour, int minute, int minutes, std::string title, std::vector<std::string> lines = {}) {
    double start = at(2026, 3, day, hour, minute);
    return {std::move(title), start, start + minutes * 60, std::move(lines)};
  }

  static ToolRun change(ChangeEvent::Arguments arguments, std::optional<std::string> answer = std::nullopt) {
    return running([&] { return ChangeEvent::call(arguments); }, std::move(answer));
  }
  static ChangeEvent::Arguments move(std::string search, std::optional<When> newDay, std::optional<std::string> newTime,
                                     std::optional<When> day = std::nullopt) {
    return {std::move(search), day, Change::move, newDay, std::move(newTime)};
  }

  // The starts of the stored events with the title, in time order.
  std::vector<double> startsOf(const std::string& title) const {
    std::vector<double> starts;
    for (const auto& event : stored()) {
      if (event.title == title) starts.push_back(event.startDate);
    }
    return starts;
  }
  void osascriptSays(testing::ProgramAnswer answer) { fakes().add("/usr/bin/osascript", {answer}); }
};

TEST_F(ChangeEventTest, TheSearchLooksInTheNamedDayElseTheComing30DaysAndTakesTheFirstNotEnded) {
  struct Case {
    const char* what;
    std::optional<When> day;
    std::vector<FixtureEvent> events;
    std::string found;  // the title the confirmation shows; "" for none found
  };
  const std::vector<Case> cases{
      {"a day named wrongly falls back to 30 days from today", When::tuesday, {on(4, 9, 0, 30, "Sync Wednesday")},
       "Sync Wednesday"},
      {"yesterday lies outside the fallback", std::nullopt, {on(1, 9, 0, 30, "Sync yesterday")}, ""},
      {"yesterday named is found", When::yesterday, {on(1, 9, 0, 30, "Sync yesterday")}, "Sync yesterday"},
      {"the first not yet ended", When::today, {on(2, 8, 0, 60, "Sync early"), on(2, 11, 0, 30, "Sync later")},
       "Sync later"},
      {"all ended: the first", When::today, {on(2, 8, 0, 60, "Sync early"), on(2, 9, 0, 30, "Sync nine")},
       "Sync early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events(c.events);
    ToolRun run = change(move(" Sync\t", When::friday, "7:15", c.day), "no");
    if (c.found.empty()) {
      EXPECT_EQ(run.result, "No meeting matched \"sync\".");
      EXPECT_THAT(run.questions(), IsEmpty());
      continue;
    }
    EXPECT_EQ(run.result, "Not moved: the user did not let it.");
    ASSERT_THAT(run.questions(), SizeIs(1));
    EXPECT_EQ(base::text::split(run.questions()[0]["details"].get<std::string>(), "\n")[0], c.found);
  }
  events({{"Sync far", at(2026, 4, 2, 9), at(2026, 4, 2, 10)}});
  EXPECT_EQ(change(move("sync", When::friday, "7:15")).result, "No meeting matched \"sync\".");
  EXPECT_EQ(change(move("   ", When::friday, "7:15")).result, "No meeting matched \"\".");
}

TEST_F(ChangeEventTest, TheNewTimeFollowsTheClockNumberRule) {
  struct Case {
    const char* newTime;
    std::string result;
  };
  const std::vector<Case> cases{
      {"14:30", "Moved \"Sync\" to Tuesday, Mar 3, 14:30."},
      {"9", "Moved \"Sync\" to Tuesday, Mar 3, 09:00."},
      {"noon", "Moved \"Sync\" to Tuesday, Mar 3, 11:00."},
      {"25:00", "Not a time: 25:00"},
      {"14:60", "Not a time: 14:60"},
      {"14:30:45", "Moved \"Sync\" to Tuesday, Mar 3, 14:30."},
      {"2pm", "Moved \"Sync\" to Tuesday, Mar 3, 11:00."},
      {"1234567890123456789012345", "Moved \"Sync\" to Tuesday, Mar 3, 11:00."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newTime);
    events({on(2, 11, 0, 45, "Sync", {"ATTENDEE;CN=Me:mailto:me@example.com"})});
    ToolRun run = change(move("sync", When::tomorrow, c.newTime), "yes");
    EXPECT_EQ(run.result, c.result);
    if (c.result.starts_with("Not")) {
      EXPECT_THAT(run.questions(), IsEmpty());
      EXPECT_THAT(startsOf("Sync"), ElementsAre(at(2026, 3, 2, 11)));
      continue;
    }
    ASSERT_THAT(run.questions(), SizeIs(1));
    auto moved = stored();
    ASSERT_THAT(moved, SizeIs(1));
    EXPECT_EQ(moved[0].endDate - moved[0].startDate, 45 * 60) << "the length is kept";
  }
}

TEST_F(ChangeEventTest, AMoveIsConfirmedWithBothTimesAndWhetherThePeopleInvitedAreTold) {
  events({on(2, 11, 0, 30, "Design review", {"ORGANIZER;CN=Me:mailto:me@example.com", danaComes}),
          on(3, 9, 0, 30, "Focus")});
  ToolRun run = change(move("design", std::nullopt, "15:00"), "yes");
  EXPECT_EQ(run.result, "Moved \"Design review\" to Monday, Mar 2, 15:00.");
  EXPECT_EQ(run.lines[0], (base::Json{{"status", "Finding the meeting…"}}));
  EXPECT_THAT(run.questions(),
              ElementsAre(base::Json{{"title", "Orvessa: move this meeting?"},
                                     {"details", "Design review\nMonday, Mar 2, 11:00 → Monday, Mar 2, 15:00\nThe "
                                                 "people invited are told."},
                                     {"button", "Move"}}));

  inHebrew = true;
  run = change(move("focus", When::next, "8"), "yes");
  EXPECT_EQ(run.result, "\"Focus\" הוזזה ליום שני, 2 במרץ, 8:00.");
  EXPECT_EQ(run.questions()[0]["title"], "להזיז את הפגישה?");
  EXPECT_EQ(run.questions()[0]["button"], "להזיז");
  EXPECT_EQ(run.questions()[0]["details"], "Focus\nיום שלישי, 3 במרץ, 9:00 → יום שני, 2 במרץ, 8:00");
  EXPECT_THAT(startsOf("Focus"), ElementsAre(at(2026, 3, 2, 8)));
}

TEST_F(ChangeEventTest, TheSameTimeOrARefusalChangesNothing) {
  events({on(2, 11, 0, 30, "Sync")});
  EXPECT_EQ(change(move("sync", std::nullopt, std::nullopt)).result, "Not moved: that is when it is already.");
  EXPECT_EQ(change(move("sync", When::today, "11:00")).result, "Not moved: that is when it is already.");
  ToolRun refused = change(move("sync", When::friday, std::nullopt), "no");
  EXPECT_EQ(refused.result, "Not moved: the user did not let it.");
  EXPECT_THAT(startsOf("Sync"), ElementsAre(at(2026, 3, 2, 11)));
  inHebrew = true;
  EXPECT_EQ(change(move("sync", std::nullopt, std::nullopt)).result, "לא הוזז: זה כבר הזמן שלה.");
  EXPECT_EQ(change(move("sync", When::friday, std::nullopt)).result, "לא הוזז: המשתמש לא אישר.");
}

TEST_F(ChangeEventTest, SomeoneElsesMeetingIsNotMoved) {
  events({on(2, 11, 0, 30, "Budget", {invitedBy, myReply}),
          on(2, 12, 0, 30, "Lunch", {"ORGANIZER:mailto:someone@example.com", myReply})});
  EXPECT_EQ(change(move("budget", When::friday, std::nullopt)).result,
            "Not moved: \"Budget\" is Dana Levi's meeting. Only they can move it; Calendar's Propose a New Time asks "
            "them.");
  EXPECT_EQ(change(move("lunch", When::friday, std::nullopt)).result,
            "Not moved: \"Lunch\" is someone else's meeting. Only they can move it; Calendar's Propose a New Time "
            "asks them.");
  inHebrew = true;
  EXPECT_EQ(change(move("lunch", When::friday, std::nullopt)).result,
            "לא הוזז: \"Lunch\" היא פגישה של מישהו אחר. רק הם יכולים להזיז אותה; ב'הצע זמן חדש' ביומן אפשר לבקש מהם.");
}

TEST_F(ChangeEventTest, OneOccurrenceOfARepeatingMeetingMoves) {
  events({on(2, 9, 0, 30, "Standup", {"RRULE:FREQ=DAILY;COUNT=3"})});
  EXPECT_EQ(change(move("standup", When::tomorrow, "9:45", When::tomorrow), "yes").result,
            "Moved \"Standup\" to Tuesday, Mar 3, 09:45.");
  EXPECT_THAT(startsOf("Standup"), ElementsAre(at(2026, 3, 2, 9), at(2026, 3, 3, 9, 45), at(2026, 3, 4, 9)));
}

TEST_F(ChangeEventTest, AMoveIntoADaylightSavingGapLandsOnTheNextTimeThatExists) {
  // New York's clocks go from 02:00 to 03:00 on Sunday 8 March 2026.
  now(at(2026, 3, 7, 10));
  events({on(7, 11, 0, 30, "Sync")});
  EXPECT_EQ(change(move("sync", When::sunday, "2:30"), "yes").result, "Moved \"Sync\" to Sunday, Mar 8, 03:00.");
  EXPECT_THAT(startsOf("Sync"), ElementsAre(at(2026, 3, 8, 3)));
}

TEST_F(ChangeEventTest, OnlyARealInvitationIsAnsweredAndNothingRunsOtherwise) {
  osascriptSays({.out = "ok"});
  events({on(2, 11, 0, 30, "Mine", {"ORGANIZER;CN=Me:mailto:me@example.com", myReply, danaComes}),
          on(2, 12, 0, 30, "Alone", {invitedBy}), on(2, 13, 0, 30, "Solo")});
  for (const char* search : {"mine", "alone", "solo"}) {
    ToolRun run = change({search, std::nullopt, Change::accept, std::nullopt, std::nullopt}, "yes");
    EXPECT_THAT(run.result, ::testing::EndsWith("\" is the user's own, not an invitation: there is nothing to answer."))
        << search;
    EXPECT_THAT(run.questions(), IsEmpty());
  }
  inHebrew = true;
  EXPECT_EQ(change({"solo", std::nullopt, Change::decline, std::nullopt, std::nullopt}).result,
            "\"Solo\" של המשתמש עצמו, לא הזמנה: אין למה לענות.");
  EXPECT_THAT(fakes().runs(), IsEmpty());
}

TEST_F(ChangeEventTest, AnAnswerRunsTheScriptWithItsSevenArgumentsAfterTheUserAllowsIt) {
  osascriptSays({.out = "ok\n"});
  events({on(2, 9, 5, 30, "", {invitedBy, myReply, danaComes})});
  ToolRun refused = change({"dana", std::nullopt, Change::maybe, std::nullopt, std::nullopt}, "no");
  EXPECT_EQ(refused.result, "Not answered: the user did not let it.");
  EXPECT_THAT(fakes().runs(), IsEmpty());

  ToolRun run = change({"dana", std::nullopt, Change::maybe, std::nullopt, std::nullopt}, "yes");
  EXPECT_EQ(run.result, "Answered \"(no title)\": Maybe.");
  EXPECT_THAT(run.questions(), ElementsAre(base::Json{{"title", "Orvessa: maybe this meeting?"},
                                                      {"details", "(no title)\nMonday, Mar 2, 09:05\nYour reply now: "
                                                                  "not answered"},
                                                      {"button", "Maybe"}}));
  EXPECT_EQ(run.lines.back(), (base::Json{{"status", "Answering in Calendar…"}}));
  auto runs = fakes().runs();
  ASSERT_THAT(runs, SizeIs(1));
  EXPECT_EQ(runs[0].program, "/usr/bin/osascript");
  EXPECT_THAT(runs[0].argv, ElementsAre("-e", std::string(ChangeEvent::script), "", "09:05", "2026", "3", "2", "Maybe",
                                        "Maybe"));

  inHebrew = true;
  run = change({"dana", std::nullopt, Change::accept, std::nullopt, std::nullopt}, "yes");
  EXPECT_EQ(run.result, "נענתה \"(ללא כותרת)\": אישרת.");
  EXPECT_EQ(run.questions()[0],
            (base::Json{{"title", "לאשר את הפגישה?"},
                        {"details", "(ללא כותרת)\nיום שני, 2 במרץ, 9:05\nהתשובה שלך עכשיו: לא ענית"},
                        {"button", "לאשר"}}));
  runs = fakes().runs();
  ASSERT_THAT(runs, SizeIs(2));
  EXPECT_THAT(std::vector<std::string>(runs[1].argv.end() - 2, runs[1].argv.end()), ElementsAre("Accepted", "Accept"));
}

TEST_F(ChangeEventTest, TheScriptIsJudgedByWhatItSaidNotByItsStatus) {
  struct Case {
    testing::ProgramAnswer said;
    std::string result;
  };
  const std::vector<Case> cases{
      {{.out = "ok"}, "Answered \"Budget\": Declined."},
      {{.err = "ok", .status = 1}, "Answered \"Budget\": Declined."},
      {{.err = "0:12: execution error: Not authorized to send Apple events to Calendar. (-1743)", .status = 1},
       calendarNotControlled},
      {{.err = "System Events got an error: osascript is not allowed assistive access. (-25211)", .status = 1},
       calendarNotControlled},
      {{.out = "Calendar showed another meeting"}, "Not answered: Calendar showed another meeting"},
      {{.out = "  no Declined in its My Status menu \n"}, "Not answered: no Declined in its My Status menu"},
  };
  events({on(2, 11, 0, 30, "Budget", {invitedBy, myReply})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    osascriptSays(c.said);
    EXPECT_EQ(change({"budget", std::nullopt, Change::decline, std::nullopt, std::nullopt}, "yes").result, c.result);
  }
  inHebrew = true;
  osascriptSays({.out = "Calendar showed another meeting"});
  EXPECT_EQ(change({"budget", std::nullopt, Change::decline, std::nullopt, std::nullopt}, "yes").result,
            "Not answered: Calendar showed another meeting");
}

TEST_F(ChangeEventTest, TheSimulatedMacsCalendarRecordsTheAnswer) {
  events({on(2, 11, 0, 30, "Budget review", {invitedBy, myReply, danaComes}), on(2, 11, 0, 30, "Budget")});
  EXPECT_EQ(change({"review", std::nullopt, Change::decline, std::nullopt, std::nullopt}, "yes").result,
            "Answered \"Budget review\": Declined.");
  auto answered = stored();
  ASSERT_THAT(answered, SizeIs(2));
  EXPECT_EQ(answered[0].attendees[0].participantStatus, platform::eventkit::ParticipantStatus::declined);
  EXPECT_EQ(answered[0].attendees[1].participantStatus, platform::eventkit::ParticipantStatus::accepted);
}

TEST_F(ChangeEventTest, WithoutCalendarAccessNothingIsRead) {
  allow("denied");
  events({on(2, 11, 0, 30, "Sync")});
  inHebrew = true;
  EXPECT_EQ(change(move("sync", When::friday, std::nullopt)).result,
            "Orvessa may not use the calendar: System Settings, Privacy & Security, Calendars");
}

TEST_F(ChangeEventTest, TheArgumentsDecodeEveryChangeAndRefuseAnyOther) {
  auto decoded = ChangeEvent::Arguments::from(platform::fm::GeneratedContent(
      base::Json{{"search", "x"}, {"change", "decline"}, {"newDay", "nextWeek"}, {"newTime", "9"}}));
  EXPECT_EQ(decoded.change, Change::decline);
  EXPECT_EQ(decoded.newDay, When::nextWeek);
  EXPECT_FALSE(decoded.day);
  auto tool = makeChangeEvent();
  try {
    tool->call(platform::fm::GeneratedContent(base::Json{{"search", "x"}, {"change", "postpone"}}));
    ADD_FAILURE() << "decoded";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unexpected rawValue \"postpone\" for Change");
  }
}

}  // namespace
}  // namespace vimbry::calendar
