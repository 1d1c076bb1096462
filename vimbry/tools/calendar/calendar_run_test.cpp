// The calendar reading tools in the shipping helper program: called by the model in a
// streamed chat, by the next-meeting shortcut before any model runs, and by the main program
// by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "testing/vimbry_run.h"
#include "vimbry/test_home.h"
#include "vimbry/tools/calendar/test_calendar.h"

namespace vimbry::calendar {
namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The program runs on the real clock, so the fixture's meetings are set around this moment:
// one running, the next in two hours.
class CalendarRun : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    runner = std::make_unique<::testing::VimbryRun>(VIMBRY_BINARY);
    now = static_cast<long long>(::time(nullptr)) / 60 * 60;
    runner->simFile("eventkit.json", R"({"me": ["me@example.com"]})");
    runner->simFile("privacy.json", R"({"status": {"events": "fullAccess"}})");
    runner->simFile("calendars/work.ics",
                    icsCalendar({{"Standup", now - 1800.0, now + 1800.0},
                                 {"Planning", now + 7200.0, now + 9000.0, {"LOCATION:Room 2", "URL:https://zoom.us/j/42"}}},
                                platform::Calendar("UTC", "en_US")));
  }
  void TearDown() override {
    runner.reset();
    TestHome::TearDown();
  }

  static base::Json status(const std::string& text) { return base::Json{{"status", text}}; }

  long long now = 0;
  std::unique_ptr<::testing::VimbryRun> runner;
};

TEST_F(CalendarRun, TheModelReadsTheCalendarInAStreamedChat) {
  auto lines = runner->chatCallingTool("what's on my calendar?", "getEvents", {{"when", "next"}}, "Two meetings.");
  EXPECT_THAT(lines, Contains(status("Reading your calendar…"))) << runner->last().err;
  EXPECT_THAT(lines, Contains(base::Json("Two meetings.")));
  base::Json shown;
  for (const auto& line : lines) {
    if (line.is_object() && line.contains("cards")) shown = line["cards"];
  }
  ASSERT_EQ(shown.size(), 2u) << base::dump(lines);
  EXPECT_EQ(shown[0]["title"], "Standup");
  EXPECT_THAT(shown[0]["subtitle"].get<std::string>(), StartsWith("Now · "));
  EXPECT_EQ(shown[1]["link"], "https://zoom.us/j/42");

  auto requests = runner->modelRequests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string transcript = base::dump(requests[1]["transcript"], {.ensure_ascii = false});
  EXPECT_THAT(transcript, HasSubstr("Now: "));
  EXPECT_THAT(transcript, HasSubstr("Next: "));
  EXPECT_THAT(transcript, HasSubstr(": Planning · Location: Room 2 · [Join meeting](https://zoom.us/j/42)"));
  EXPECT_THAT(transcript, HasSubstr("(Shown to the user as cards under your reply"));
}

TEST_F(CalendarRun, TheNextMeetingIsAnsweredWithoutTheModel) {
  auto lines = runner->chatCallingTool("what's my next meeting?", "getEvents", {{"when", "today"}}, "Never said.");
  std::string answer;
  for (const auto& line : lines) {
    if (line.is_string() && line.get<std::string>().starts_with("Your next meeting: ")) answer = line;
  }
  EXPECT_THAT(answer, HasSubstr(": Planning · Location: Room 2 · [Join meeting](https://zoom.us/j/42)"))
      << base::dump(lines);
  EXPECT_THAT(lines, ::testing::Not(Contains(base::Json("Never said."))));
  EXPECT_TRUE(runner->modelRequests().empty());

  runner->simFile("privacy.json", R"({"status": {"events": "denied"}})");
  lines = runner->chatCallingTool("what's my next meeting?", "getEvents", {{"when", "today"}}, "Never said.");
  EXPECT_THAT(lines, Contains(base::Json(
                         "Orvessa may not read the calendar: System Settings, Privacy & Security, Calendars")));
}

TEST_F(CalendarRun, TheMainProgramReadsTheCalendarByName) {
  base::Json result = runner->runTool("eventsJSON", {{"from", now - 3600}, {"to", now + 86400.5}});
  ASSERT_TRUE(result.contains("result")) << runner->last().out << runner->last().err;
  const std::string json = result["result"];
  EXPECT_THAT(json, HasSubstr(R"("url":"https:\/\/zoom.us\/j\/42")"));
  base::Json events = base::parse_json(json);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["title"], "Standup");
  EXPECT_EQ(events[1]["start"], now + 7200);

  result = runner->runTool("getEvents", {{"when", "next"}});
  EXPECT_THAT(result["result"].get<std::string>(), StartsWith("Now: "));
  EXPECT_THAT(result["result"].get<std::string>(), ::testing::Not(HasSubstr("(Shown to the user")));

  // Never decided, and not to be asked: an empty calendar, and nobody asked.
  runner->simFile("privacy.json", "{}");
  result = runner->runTool("eventsJSON", {{"from", now - 3600}, {"to", now + 86400}});
  EXPECT_EQ(result["result"], "[]");
  EXPECT_EQ(base::files::read(runner->sim() / "privacy.json"), "{}");
}

TEST_F(CalendarRun, TheToolListOffersTheCalendarToolsTheModelMayCall) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);
  ASSERT_TRUE(parameters.count("getEvents"));
  for (const char* hidden : {"eventsJSON", "deleteEvent", "sendInvite"}) EXPECT_FALSE(parameters.count(hidden)) << hidden;
  EXPECT_EQ(parameters["getEvents"]["properties"]["when"]["enum"].size(), 14u);
  EXPECT_EQ(parameters["getEvents"]["required"], base::Json::array({"when"}));
  EXPECT_EQ(parameters["createEvent"]["required"], base::Json({"title", "day", "time"}));
  EXPECT_EQ(parameters["createEvent"]["properties"]["minutes"]["description"], "How long, in minutes");
  EXPECT_EQ(parameters["changeEvent"]["x-order"], base::Json({"search", "day", "change", "newDay", "newTime"}));
  EXPECT_EQ(parameters["changeEvent"]["properties"]["change"]["enum"], base::Json({"move", "accept", "maybe", "decline"}));
  EXPECT_EQ(parameters["changeEvent"]["required"], base::Json({"search", "change"}));
}

TEST_F(CalendarRun, TheMainProgramTakesBackAnEventItAddedByTheIdOfItsLastLine) {
  runner->simFile("eventkit.json", R"({"defaultCalendar": "work", "me": ["me@example.com"]})");
  base::Json added = runner->runTool("createEvent", {{"title", "Dentist"}, {"day", "tomorrow"}, {"time", "9:30"}}, true,
                                     "", {"yes"});
  const std::string result = added.value("result", "");
  const std::string idLine = "\nEvent id: ";
  ASSERT_NE(result.find(idLine), std::string::npos) << runner->last().out << runner->last().err;
  EXPECT_THAT(result, StartsWith("נוסף \"Dentist\", "));
  const std::string id = result.substr(result.rfind(idLine) + idLine.size());
  EXPECT_THAT(base::files::read(runner->sim() / "calendars/work.ics").value_or(""), HasSubstr("UID:" + id));

  EXPECT_EQ(runner->runTool("deleteEvent", {{"id", id}})["result"], "Deleted \"Dentist\" from the calendar.");
  EXPECT_EQ(runner->runTool("deleteEvent", {{"id", id}})["result"], "Not done: no such event, deleted already?");
  EXPECT_THAT(base::files::read(runner->sim() / "calendars/work.ics").value_or(""), ::testing::Not(HasSubstr(id)));
}

TEST_F(CalendarRun, TheModelMovesAMeetingOnceTheUserSaysYes) {
  // "Tomorrow" is the program's, read on the real clock while it runs: a run across midnight
  // may take either day.
  const double asked_at = static_cast<double>(::time(nullptr));
  auto lines = runner->chatCallingTool("move the planning meeting to tomorrow at ten", "changeEvent",
                                       {{"search", "Planning"}, {"change", "move"}, {"newDay", "tomorrow"},
                                        {"newTime", "10:00"}},
                                       "Moved.", {"yes"});
  base::Json question;
  for (const auto& line : lines) {
    if (line.is_object() && line.contains("confirm")) question = line["confirm"];
  }
  EXPECT_EQ(question["title"], "Orvessa: move this meeting?") << runner->last().out << runner->last().err;
  EXPECT_EQ(question["button"], "Move");
  auto requests = runner->modelRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(base::dump(requests[1]["transcript"]), HasSubstr("Moved \\\"Planning\\\" to "));

  const double answered_at = static_cast<double>(::time(nullptr));
  const platform::Calendar local("Asia/Jerusalem", "en_US");
  auto ten_tomorrow = [&](double moment) {
    return *local.setting_hour_minute(10, 0, local.adding_days(local.start_of_day(moment), 1));
  };
  base::Json events = base::parse_json(runner->runTool("eventsJSON", {{"from", now - 86400}, {"to", now + 3 * 86400}})["result"].get<std::string>());
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    if (event["title"] == "Planning") {
      const double start = event["start"].get<double>();
      EXPECT_THAT(start, AnyOf(ten_tomorrow(asked_at), ten_tomorrow(answered_at)));
      EXPECT_EQ(event["end"], start + 1800);
    }
  }
}

}  // namespace
}  // namespace vimbry::calendar
