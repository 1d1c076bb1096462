#include "agent/day_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "agent/day_log.h"
#include "base/files.h"
#include "base/text.h"
#include "core/day_counts.h"

namespace agent {
namespace {

using base::Json;
using ::testing::HasSubstr;
using ::testing::Not;

// Saturday 2025-06-14, UTC: the day before the test clock's.
constexpr double DAY_START = 1'749'859'200.0;

class DayTools : public ChatTools {
 protected:
  std::filesystem::path sim() const { return home_.path() / ".kelbrin_sim"; }
  void calendar(const std::string& events) {
    std::filesystem::create_directories(sim() / "calendars");
    base::files::write_atomic(sim() / "privacy.json", R"({"status": {"events": "fullAccess"}})");
    base::files::write_atomic(sim() / "eventkit.json", R"({"me": ["me@example.com"]})");
    base::files::write_atomic(sim() / "calendars" / "work.ics",
                              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-CALNAME:Work\r\n" + events +
                                  "END:VCALENDAR\r\n");
  }
  static std::string event(const std::string& title, const std::string& times, const std::string& more = "") {
    return "BEGIN:VEVENT\r\nUID:" + title + "\r\nSUMMARY:" + title + "\r\n" + times + more + "END:VEVENT\r\n";
  }
  static std::string at(const std::string& start, const std::string& end) {
    return "DTSTART:20250614T" + start + "00Z\r\nDTEND:20250614T" + end + "00Z\r\n";
  }
  static double hour(double h) { return DAY_START + h * HOUR; }
};

TEST_F(DayTools, TheDayLogHasEveryPartInOrder) {
  calendar(event("Offsite", "DTSTART;VALUE=DATE:20250614\r\nDTEND;VALUE=DATE:20250615\r\n") +
           event("Standup", at("0930", "0945"), "LOCATION:https://zoom.us/j/123\r\n") +
           event("Lunch", at("1200", "1300")) +
           event("Review", at("1400", "1500"), "LOCATION:Room 4 &amp; 5\r\nURL:https://meet.google.com/abc-defg-hij\r\n") +
           event("Dentist", at("1600", "1700"), "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.com\r\n"));
  keep_row("Meeting", "Budget review", "Me", "spoken", "the budget is short", hour(9));
  keep_row("Meeting", "All hands", "Me", "spoken", "welcome all", hour(10));
  keep_row("Meeting", "Budget review", "Me", "spoken", "and the plan", hour(9.5));
  keep_row("WhatsApp", "Dana", "Dana", "received", "are you coming?", hour(8));
  keep_row("Slack", "#dev", "Ron", "received", "build is red", hour(8.5));
  keep_row("WhatsApp", "Dana", "", "sent", "on my way", hour(8.7));
  keep_row("WhatsApp", "Dana", "Dana", "received", "great", hour(8.8));
  keep_row("Slack", "#dev", "", "seen", "a line on screen", hour(8.9));
  keep_row("Git", "orvessa", "", "committed", "Fix the parser", hour(10.25));
  keep_row("Notes", "Groceries", "", "edited", "milk", hour(11));
  keep_row("File", "/home/u/plan.md", "", "edited", "the plan", hour(11.5));
  keep_row("Notes", "Groceries", "", "edited", "milk and eggs", hour(12));
  keep_row("Browser", "Google Chrome", "", "visited", "Recipes", hour(13));
  keep_row("Browser", "Safari", "", "visited", "News", hour(16));
  keep_row("WhatsApp", "Dana", "Dana", "received", "the next day", DAY_START + DAY + HOUR);
  base::files::write_atomic(core::TIME_PATH(), R"({"2025-06-14": {"Mail": 1800, "Safari": 5400}, "2025-06-15": {"Xcode": 7200}})");

  EXPECT_EQ(call("myDay", {{"day", "2025-06-14T10:00"}}),
            "# Saturday 2025-06-14\n\n"
            "## Meetings\n"
            "- all day Offsite · Location/link not specified\n"
            "- 09:30 Standup · [Join meeting](https://zoom.us/j/123)\n"
            "- 12:00 Lunch · Location/link not specified\n"
            "- 14:00 Review · Location: Room 4 & 5 · [Join meeting](https://meet.google.com/abc-defg-hij)\n\n"
            "## Meetings recorded\n- All hands\n- Budget review\n\n"
            "## Chats\n- WhatsApp · Dana: 3 messages, 1 by the user\n- Slack · #dev: 1 messages, 0 by the user\n\n"
            "## Commits\n- 10:15 orvessa: Fix the parser\n\n"
            "## Notes and files changed\n- File: /home/u/plan.md\n- Note: Groceries\n\n"
            "## Pages visited\n- Recipes\n- News\n\n"
            "## Hours in each app\n- Safari: 1.5h\n- Mail: 0.5h");
  EXPECT_EQ(said, std::vector<std::string>{"Looking back at your day…"});
  EXPECT_TRUE(facts().fetched);
}

TEST_F(DayTools, ADayIsADateAndAnEmptyDayIsSaidSo) {
  EXPECT_EQ(call("myDay", {{"day", "yesterday"}}), "No day like that: YYYY-MM-DD.");
  EXPECT_EQ(call("myDay"), "No day like that: YYYY-MM-DD.");
  EXPECT_EQ(call("myDay", {{"day", " 2025-06-13 "}}), "Nothing kept of Friday 2025-06-13.");
  turn->hebrew = true;
  call("myDay", {{"day", "2025-06-13"}});
  EXPECT_EQ(said.back(), "מסתכל על היום שלך…");
}

TEST_F(DayTools, TheBusiestTwentyChatsAreListed) {
  for (int i = 1; i <= 25; ++i) keep_row("Slack", "chat " + std::to_string(i), "Ron", "received", "hi " + std::to_string(i), hour(1 + i * 0.1));
  keep_row("Slack", "chat 25", "", "sent", "hello", hour(5));
  keep_row("Slack", "chat 24", "", "sent", "hello", hour(6));
  const std::string log = day_log(core::Date{std::chrono::year(2025), std::chrono::June, std::chrono::day(14)});
  EXPECT_THAT(log, HasSubstr("## Chats\n- Slack · chat 24: 2 messages, 1 by the user\n- Slack · chat 25: 2 messages, 1 by "
                             "the user\n- Slack · chat 1: 1 messages, 0 by the user\n"));
  EXPECT_THAT(log, HasSubstr("- Slack · chat 18: 1 messages"));
  EXPECT_THAT(log, Not(HasSubstr("chat 19:")));
}

TEST(PagesVisited, APageSeenAgainIsListedOnceWithItsCount) {
  std::vector<core::MessageRow> rows;
  const auto visit = [&rows](const std::string& app, const std::string& text) {
    rows.push_back({app, "Google Chrome", "", "visited", text, 0, nullptr});
  };
  visit("Browser", "News\nhttps://news.test");
  visit("Browser", "Recipes\nhttps://food.test");
  visit("Notes", "Recipes");
  visit("Browser", "Recipes\nhttps://food.test/soup");
  visit("Browser", "Recipes");
  visit("Browser", "Weather");
  EXPECT_EQ(detail::_pages_visited(rows),
            (std::vector<std::string>{"- Recipes (3 times)", "- News", "- Weather"}));
}

TEST(MeetingPlace, TheLocationAndTheJoinLinkEachOnce) {
  const struct {
    Json event;
    std::string place;
  } cases[] = {
      {{{"location", "https://zoom.us/j/123"}}, "[Join meeting](https://zoom.us/j/123)"},
      {{{"location", "  "}, {"url", ""}, {"notes", "no link here"}}, "Location/link not specified"},
      {{{"location", "Room 4 &amp; 5"}}, "Location: Room 4 & 5"},
      {{{"location", "Cafe"}, {"notes", "Join: https://teams.microsoft.com/l/meetup-join/abc"}},
       "Location: Cafe · [Join meeting](https://teams.microsoft.com/l/meetup-join/abc)"},
      {Json::object(), "Location/link not specified"},
  };
  for (const auto& c : cases) EXPECT_EQ(meeting_place(c.event), c.place) << c.event;
}

TEST_F(DayTools, TheTimeReportReadsBetweenOneAndSixtyDays) {
  base::files::write_atomic(core::TIME_PATH(), R"({"2025-06-14": {"Mail": 3600}, "2025-06-15": {"Mail": 60}})");
  EXPECT_THAT(call("timeReport"), HasSubstr("| Last 7 days |"));
  EXPECT_THAT(call("timeReport", {{"days", 0}}), HasSubstr("| Last 7 days |"));
  EXPECT_THAT(call("timeReport", {{"days", 100}}), HasSubstr("| Last 60 days |"));
  EXPECT_THAT(call("timeReport", {{"days", -4}}), HasSubstr("| Last 1 days |"));
  EXPECT_TRUE(said.empty());
  EXPECT_FALSE(facts().fetched);
}

TEST_F(DayTools, TheLiveMeetingIsTheEndOfItsTranscript) {
  EXPECT_EQ(call("liveMeeting"), "No meeting is being recorded now.");
  const std::filesystem::path transcript = home_.path() / "meeting.txt";
  turn->recording = [transcript] { return std::optional<std::filesystem::path>(transcript); };
  EXPECT_EQ(call("liveMeeting"), "Nothing heard yet.") << "no file yet";
  EXPECT_FALSE(facts().fetched);
  base::files::write_atomic(transcript, "[00:01] " + std::string(3000, 'a') + "\n[00:30] the end, said in Hebrew: שלום  \n");
  const std::string two = call("liveMeeting", {{"minutes", 2}});
  EXPECT_LE(base::text::length(two), 1800u);
  EXPECT_TRUE(facts().fetched);
  EXPECT_TRUE(two.ends_with("the end, said in Hebrew: שלום"));
  EXPECT_EQ(base::text::length(call("liveMeeting", {{"minutes", -3}})), 900u - 3) << "at least a minute, trimmed";
  EXPECT_TRUE(call("liveMeeting", {{"minutes", 10}}).starts_with("[00:01] aaa"));
}

}  // namespace
}  // namespace agent
