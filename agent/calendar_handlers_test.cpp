#include "agent/calendar_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "base/files.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/memory.h"

namespace agent {
namespace {

using base::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The helper program reads the simulated Mac's calendar and sends through its Mail; the test
// clock stands on Sunday 2025-06-15 15:06:40, UTC.
class CalendarTools : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    std::filesystem::create_directories(sim() / "calendars");
    base::files::write_atomic(sim() / "privacy.json", R"({"status": {"events": "fullAccess"}})");
    base::files::write_atomic(sim() / "mail.json", R"({"sender": "Me <me@example.com>"})");
    base::files::write_atomic(sim() / "eventkit.json", R"({"defaultCalendar": "work"})");
  }
  std::filesystem::path sim() const { return home_.path() / ".kelbrin_sim"; }
  void calendar(const std::string& events) {
    base::files::write_atomic(sim() / "calendars" / "work.ics",
                              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-CALNAME:Work\r\n" + events +
                                  "END:VCALENDAR\r\n");
  }
  static std::string event(const std::string& title, const std::string& start, const std::string& end) {
    return "BEGIN:VEVENT\r\nUID:" + title + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + start + "\r\nDTEND:" + end +
           "\r\nEND:VEVENT\r\n";
  }
  // Each invitation the simulated Mail sent.
  std::vector<Json> mailed() const {
    std::vector<Json> sent;
    const std::optional<std::string> lines = base::files::read(sim() / "mail_sent.jsonl");
    for (const std::string& line : base::text::split(lines.value_or(""), "\n")) {
      if (!line.empty()) sent.push_back(Json::parse(line));
    }
    return sent;
  }
};

TEST_F(CalendarTools, FreeTimeIsTheGapsBetweenBusyEventsFromNowOn) {
  calendar(event("Standup", "20250616T100000Z", "20250616T110000Z"));
  EXPECT_EQ(call("findFreeTime", {{"day", "Today"}, {"days", 2}}),
            "Sun 2025-06-15 15:06–18:00\nMon 2025-06-16 09:00–10:00\nMon 2025-06-16 11:00–18:00");
  EXPECT_EQ(said, std::vector<std::string>{"Reading your calendar…"});
  EXPECT_EQ(call("findFreeTime", {{"day", "tomorrow"}, {"minutes", 90}, {"earliest", "9:30"}, {"latest", "17:00"}}),
            "Mon 2025-06-16 11:00–17:00");
}

TEST_F(CalendarTools, FreeTimeReadsAtMostTwoWeeksWithoutTheWeekend) {
  calendar("");
  const std::string slots = call("findFreeTime", {{"day", "2025-06-16"}, {"days", 30}});
  const std::vector<std::string> lines = base::text::split(slots, "\n");
  EXPECT_EQ(lines.size(), 10u) << slots;
  EXPECT_EQ(lines.back(), "Sun 2025-06-29 09:00–18:00");
  EXPECT_EQ(call("findFreeTime", {{"day", "2025-06-20"}, {"days", 2}}), "No free time then.");
}

TEST_F(CalendarTools, FreeTimeRefusesWhatItCannotRead) {
  const struct {
    Json arguments;
    std::string answer;
  } cases[] = {
      {{{"day", "yesterday"}}, "No day yesterday: YYYY-MM-DD, today or tomorrow"},
      {Json::object(), "No day : YYYY-MM-DD, today or tomorrow"},
      {{{"day", "2025-02-30"}}, "No day 2025-02-30: YYYY-MM-DD, today or tomorrow"},
      {{{"day", "today"}, {"earliest", "9"}}, "earliest and latest like 09:00"},
      {{{"day", "today"}, {"latest", "6pm"}}, "earliest and latest like 09:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("findFreeTime", c.arguments), c.answer) << c.arguments;
  EXPECT_TRUE(said.empty()) << "nothing was read";
}

TEST_F(CalendarTools, ACalendarThatCannotBeReadIsSaidSo) {
  _use_vimbry("/nonexistent/vimbry");
  EXPECT_EQ(call("findFreeTime", {{"day", "today"}}), "Failed to read the calendar.");
}

TEST_F(CalendarTools, AnInvitationSentAgainKeepsItsUidWithTheNextSequence) {
  calendar("");
  answering({true, true});
  const Json invite = {{"to", "dana@example.com; ron@example.co.il"},
                       {"title", " Budget review "},
                       {"start", "2025-06-17T14:00"},
                       {"minutes", 45},
                       {"location", "Room 3"},
                       {"note", "Bring the numbers"}};
  EXPECT_THAT(call("sendInvite", invite), StartsWith("Sent to dana@example.com, ron@example.co.il"));
  EXPECT_THAT(call("sendInvite", invite), StartsWith("Sent"));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Orvessa: send this invitation?");

  const std::vector<Json> sent = mailed();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["recipients"], Json::parse(R"(["dana@example.com", "ron@example.co.il"])"));
  EXPECT_EQ(sent[0]["subject"], "Budget review");
  EXPECT_EQ(sent[0]["content"], "Bring the numbers\n\nTuesday 17 June 2025, 14:00 (45 min)\nRoom 3");
  const std::string first = sent[0]["attachment"]["text"], second = sent[1]["attachment"]["text"];
  const std::string uid = "UID:" + std::to_string(static_cast<long long>(NOW * 1e9)) + "@kelbrin\r\n";
  EXPECT_THAT(first, HasSubstr(uid));
  EXPECT_THAT(first, HasSubstr("SEQUENCE:0\r\n"));
  EXPECT_THAT(first, HasSubstr("me@example.com")) << "the organizer is the sending account";
  EXPECT_THAT(second, HasSubstr(uid));
  EXPECT_THAT(second, HasSubstr("SEQUENCE:1\r\n"));
  EXPECT_EQ(core::load_config()["invites"]["Budget review"], Json::array({uid.substr(4, uid.size() - 6), 1}));
}

TEST_F(CalendarTools, AnInvitationWithABadAddressOrStartSendsNothing) {
  answering({true});
  const struct {
    Json arguments;
    std::string answer;
  } cases[] = {
      {{{"to", "dana@example"}, {"title", "Sync"}, {"start", "2025-06-17 14:00"}},
       "Not sent: give their email addresses (findContact for them)."},
      {{{"to", "dana@example.com, ron"}, {"title", "Sync"}, {"start", "2025-06-17 14:00"}},
       "Not sent: give their email addresses (findContact for them)."},
      {{{"to", " ,; "}, {"title", "Sync"}, {"start", "2025-06-17 14:00"}},
       "Not sent: give their email addresses (findContact for them)."},
      {{{"to", "dana@example.com"}, {"title", "Sync"}, {"start", "Tuesday at 2"}}, "Not sent: start like 2026-10-28 14:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("sendInvite", c.arguments), c.answer) << c.arguments;
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(mailed().empty());
}

TEST_F(CalendarTools, TheLastFiftyInvitationTitlesAreKept) {
  calendar("");
  Json invites = Json::object();
  for (int i = 1; i <= 50; ++i) invites["Meeting " + std::to_string(i)] = Json::array({"uid" + std::to_string(i), 0});
  core::save_config({{"invites", invites}});
  answering({true, true});
  call("sendInvite", {{"to", "dana@example.com"}, {"title", "Meeting 2"}, {"start", "2025-06-17 14:00"}});
  call("sendInvite", {{"to", "dana@example.com"}, {"title", "Fresh"}, {"start", "2025-06-17 15:00"}});
  const Json kept = core::load_config()["invites"];
  ASSERT_EQ(kept.size(), 50u);
  EXPECT_FALSE(kept.contains("Meeting 1")) << "the oldest went";
  EXPECT_EQ(kept["Meeting 2"], Json::array({"uid2", 1}));
  EXPECT_EQ(kept.begin().key(), "Meeting 2") << "a title keeps the place it was first stored in";
  EXPECT_EQ((--kept.end()).key(), "Fresh");
}

TEST_F(CalendarTools, ADeclinedInvitationKeepsNoIdentity) {
  calendar("");
  answering({false});
  EXPECT_EQ(call("sendInvite", {{"to", "dana@example.com"}, {"title", "Sync"}, {"start", "2025-06-17 14:00"}}),
            "Not sent: the user did not let it.");
  EXPECT_TRUE(core::load_config()["invites"].empty());
}

class Directions : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    turn->vendor = "anthropic";
    turn->typed = "how long to the airport?";
  }
  std::string directions() { return call("getDirections", {{"to", "Nowhere Such Place 123"}, {"mode", "driving"}}); }
};

TEST_F(Directions, AModeTheUserNeverNamedIsDropped) {
  EXPECT_THAT(directions(), StartsWith("How the user goes is unknown."));
}

TEST_F(Directions, AModeTheUserSaidPickedOrIsKnownForIsKept) {
  const std::string no_mode = "How the user goes is unknown.";
  turn->earlier = {"I'll drive there tomorrow"};
  EXPECT_THAT(directions(), ::testing::Not(StartsWith(no_mode)));
  turn->earlier.clear();
  ASSERT_THAT(directions(), StartsWith(no_mode));
  turn->state->with([](TurnFacts& facts) { facts.picked.push_back("By car"); });
  EXPECT_THAT(directions(), ::testing::Not(StartsWith(no_mode)));
  turn->state->with([](TurnFacts& facts) { facts.picked.clear(); });
  memory::remember("Takes the train to work");
  EXPECT_THAT(directions(), ::testing::Not(StartsWith(no_mode)));
}

TEST_F(Directions, TheOnDeviceModelKeepsItsOwnDirections) {
  turn->vendor = "apple";
  EXPECT_THROW(directions(), std::logic_error);
}

}  // namespace
}  // namespace agent
