#include "agent/nudges.h"

#include <gtest/gtest.h>

#include <mutex>

#include "agent/apple_helper.h"
#include "agent/saved_chats.h"
#include "base/files.h"
#include "build_paths.h"
#include "core/backend.h"
#include "core/permission_report.h"
#include "core/settings.h"
#include "memory/actions.h"
#include "memory/meeting_files.h"
#include "memory/memory_test_home.h"
#include "memory/told_once.h"
#include "platform/system/sim_dir.h"
#include "testing/fake_backend.h"
#include "testing/fake_programs.h"
#include "testing/fixtures/time_zone.h"

namespace agent {
namespace {

using base::Json;
using core::TextControl;

constexpr double OCT_20_1600 = 1'792'512'000;  // 2026-10-20 16:00 UTC

class Nudges : public memory::testing_home::MemoryHome {
 protected:
  void SetUp() override {
    MemoryHome::SetUp();
    clock_->set_time(OCT_20_1600);
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    settings({{"vendor", "anthropic"}, {"remember_messages", true}});
    core::Services services;
    services.revise = [this](const std::string& said, const Json&, const std::string&, const core::ReviseCall& call) {
      std::lock_guard lock(mu);
      asked.push_back({call.prompt, said});
      return answer;
    };
    c = TextControl::create(services);
  }
  void TearDown() override {
    core::set_backend(nullptr);
    core::drop_caches();
    MemoryHome::TearDown();
  }
  void settings(const Json& values) {
    base::files::write_atomic(home_.path() / ".kelbrin.json", values.dump());
    core::drop_caches();
  }
  std::vector<Json> notices() const { return fake->calls_of("notify"); }

  testing::ScopedTimeZone zone{"UTC"};
  std::shared_ptr<testing::FakeBackend> fake;
  std::shared_ptr<TextControl> c;
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> asked;
  std::string answer;
};

TEST_F(Nudges, NothingFromTheModelTellsNothingAndAnAnswerIsAChatOfItsOwn) {
  for (const std::string nothing : {"Nothing.", "NOTHING", "  nothing!  ", ""}) {
    answer = nothing;
    nudge_model(*c, "📌 Heads up", "prompt", "text");
  }
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(load_chats().empty());

  answer = "Your parcel waits at the post office.";
  nudge_model(*c, "📋 Review at 14:00", "prompt", "text", "Room 4\nhttps://zoom.us/j/1", "https://zoom.us/j/1");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "📋 Review at 14:00");
  EXPECT_EQ(notices()[0][1], "Room 4\nhttps://zoom.us/j/1\nYour parcel waits at the post office.");
  EXPECT_EQ(notices()[0][3], "https://zoom.us/j/1");
  const auto chats = load_chats();
  ASSERT_EQ(chats.size(), 1u);
  const SavedChat chat = SavedChat::from_json(chats[0]);
  EXPECT_EQ(chat.id, notices()[0][2]);
  EXPECT_EQ(chat.title, "📋 Review at 14:00");
  EXPECT_EQ(chat.turns, (core::ChatTurns{{"📋 Review at 14:00", notices()[0][1], ""}}));
}

TEST_F(Nudges, PromisesComeOnceADayFromFiveAndNotWithRememberingOff) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "Can you send the deck?", OCT_20_1600 - 7200);
  keep_row("WhatsApp", "Dana", "Me", "sent", "I'll send you the deck tomorrow", OCT_20_1600 - 3600);
  answer = "Dana: the deck, by tomorrow.";
  nudge_promises(*c);  // 16:00
  EXPECT_TRUE(asked.empty());

  clock_->set_time(OCT_20_1600 + 3600);  // 17:00
  settings({{"vendor", "anthropic"}, {"remember_messages", false}});
  nudge_promises(*c);
  EXPECT_TRUE(asked.empty());

  settings({{"vendor", "anthropic"}, {"remember_messages", true}});
  nudge_promises(*c);
  nudge_promises(*c);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].second.find("WhatsApp · Dana: I'll send you the deck tomorrow\n"), std::string::npos)
      << asked[0].second;
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "🤝 Promises");
}

TEST_F(Nudges, TheSetupTipIsOfferedOnceAndTurnsTheFeaturesOn) {
  settings({{"vendor", "anthropic"}, {"remember_messages", true}, {"watch_screen", true}});
  nudge_setup(*c);
  nudge_setup(*c);
  const auto offers = fake->calls_of("offer");
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0][0], "💡 Get more from Orvessa");
  EXPECT_EQ(offers[0][2], "Turn On");
  fake->callback<void()>(core::Op::offer)();
  EXPECT_TRUE(core::setting_on("ai_complete"));
  clock_->advance(60 * 86400);
  EXPECT_FALSE(memory::nudge_once("tip:setup"));
}

// The checks that read the calendar, the map and the mail do it through single runs of the
// real helper program, over the simulated Mac's calendar, map and mail program.
class NudgesOnTheMac : public Nudges {
 protected:
  void SetUp() override {
    Nudges::SetUp();
    _use_vimbry(VIMBRY_BINARY);
    fake->answer(core::Op::permissions, core::TextMap{{"Location", "allowed"}, {"Mail", "allowed"}});
    core::forget_granted();
    sim("privacy.json", R"({"status": {"events": "fullAccess", "location": "authorizedWhenInUse"}})");
    sim("eventkit.json", R"({"defaultCalendar": "work", "me": ["me@example.com"]})");
    sim("location.json", R"({"latitude": 32.0636, "longitude": 34.774})");
    sim("maps/places.json", Json{{"places", {{{"name", "Dizengoff 50"},
                                              {"address", {{"en", {{"full", "Dizengoff 50, Tel Aviv"},
                                                                   {"short", "Dizengoff 50"}}}}},
                                              {"latitude", 32.0778},
                                              {"longitude", 34.774}}}},
                                 {"eta", {{"automobile", {{"expectedTravelTime", 2400}, {"distance", 12000}}}}}}
                                .dump());
    settings({{"vendor", "anthropic"}, {"remember_messages", true}, {"url", "https://vendor.example/v1"}});
    fake->answer(core::Op::load_api_key, std::string("sk-test"));
  }
  void TearDown() override {
    _forget_helpers();
    _use_vimbry({});
    core::forget_granted();
    Nudges::TearDown();
  }
  static void sim(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((platform::sim_dir() / name).parent_path());
    base::files::write_atomic(platform::sim_dir() / name, text);
  }

  // The calendar of the simulated Mac: each event {title, start, end, lines...} in UTC.
  struct Event {
    std::string title;
    double start;
    std::vector<std::string> lines = {};
    bool all_day = false;
  };
  static void calendar(const std::vector<Event>& events) {
    const auto utc = [](double at, const char* format) {
      const std::time_t t = static_cast<std::time_t>(at);
      std::tm parts{};
      gmtime_r(&t, &parts);
      char written[32];
      std::strftime(written, sizeof written, format, &parts);
      return std::string(written);
    };
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    int n = 0;
    for (const Event& e : events) {
      ics += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(++n) + "\r\nSUMMARY:" + e.title + "\r\n";
      if (e.all_day)
        ics += "DTSTART;VALUE=DATE:" + utc(e.start, "%Y%m%d") + "\r\nDTEND;VALUE=DATE:" +
               utc(e.start + 86400, "%Y%m%d") + "\r\n";
      else
        ics += "DTSTART:" + utc(e.start, "%Y%m%dT%H%M%SZ") + "\r\nDTEND:" + utc(e.start + 3600, "%Y%m%dT%H%M%SZ") +
               "\r\n";
      for (const std::string& line : e.lines) ics += line + "\r\n";
      ics += "END:VEVENT\r\n";
    }
    sim("calendars/work.ics", ics + "END:VCALENDAR\r\n");
  }
  // The searches the map was asked for: one for every route worked out.
  static std::size_t routes_asked() {
    return platform::read_sim_records(platform::sim_dir() / "maps" / "searched.jsonl").size();
  }
  std::vector<Json> offers() const { return fake->calls_of("offer"); }

  static constexpr double AT_1400 = 1'792'936'800;  // 2026-10-25 14:00 UTC
};

TEST_F(NudgesOnTheMac, LeaveByComesFromFiveAfterOneOncePerPlaceAndDay) {
  calendar({{"Design review", AT_1400, {"LOCATION:Dizengoff 50\\, Tel Aviv"}},
            {"Video call", AT_1400, {"LOCATION:https://zoom.us/j/123"}},
            {"Offsite", AT_1400, {"LOCATION:Dizengoff 50\\, Tel Aviv"}, true},
            {"Declined lunch", AT_1400 - 1800,
             {"LOCATION:Dizengoff 50\\, Tel Aviv", "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.com"}}});
  clock_->set_time(AT_1400 - 56 * 60);  // 13:04: the route is looked at, nothing said yet
  nudge_leave(*c);
  EXPECT_TRUE(notices().empty());
  EXPECT_GE(routes_asked(), 1u) << "the meeting's route";

  clock_->set_time(AT_1400 - 55 * 60);  // 13:05
  nudge_leave(*c);
  nudge_leave(*c);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "🚗 Leave by 13:15");
  EXPECT_EQ(notices()[0][1], "Leave by 13:15 for Design review at 14:00, Dizengoff 50, Tel Aviv: 40 min with traffic now.");
  const auto logged = memory::actions::load();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["tool"], "nudge");
  EXPECT_EQ(logged[0]["arguments"], (Json{{"title", "🚗 Leave by 13:15"}}));
}

TEST_F(NudgesOnTheMac, WithLeaveOffNoRouteIsAsked) {
  calendar({{"Design review", AT_1400, {"LOCATION:Dizengoff 50\\, Tel Aviv"}}});
  settings({{"vendor", "anthropic"}, {"nudge_kinds", {{"leave", false}}}});
  clock_->set_time(AT_1400 - 55 * 60);
  nudge_leave(*c);
  EXPECT_EQ(routes_asked(), 0u);
  EXPECT_TRUE(notices().empty());
}

TEST_F(NudgesOnTheMac, APreparationBeforeAndAnOfferToRecordAtTheStartEachOnce) {
  calendar({{"Design review", AT_1400,
             {"LOCATION:Room 4", "DESCRIPTION:Join: https://us02web.zoom.us/j/851",
              "ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com"}}});
  answer = "Dana: you owe her the deck.";
  clock_->set_time(AT_1400 - 12 * 60);
  nudge_meetings(*c);
  nudge_meetings(*c);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, PREP_PROMPT);
  EXPECT_TRUE(asked[0].second.starts_with("The meeting: Design review, with Dana Levi\n\nAbout Dana Levi:\n"))
      << asked[0].second;
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "📋 Design review at 14:00");
  EXPECT_EQ(notices()[0][1], "Room 4\nhttps://us02web.zoom.us/j/851\nDana: you owe her the deck.");
  EXPECT_EQ(notices()[0][3], "https://us02web.zoom.us/j/851");
  EXPECT_TRUE(offers().empty()) << "too early to offer a recording";

  clock_->set_time(AT_1400 + 120);  // started two minutes ago: no preparation, the offer once
  nudge_meetings(*c);
  nudge_meetings(*c);
  EXPECT_EQ(asked.size(), 1u);
  ASSERT_EQ(offers().size(), 1u);
  EXPECT_EQ(offers()[0][0], "🎙 Design review");
  EXPECT_EQ(offers()[0][1],
            "Room 4\nhttps://us02web.zoom.us/j/851\nRecord it, and get its summary and a follow-up email after?");
  EXPECT_EQ(offers()[0][2], "Record");
}

TEST_F(NudgesOnTheMac, NoOfferToRecordWhileAMeetingRecordsOrWithoutALink) {
  calendar({{"Standup", AT_1400, {"LOCATION:https://meet.google.com/abc-defg-hij"}},
            {"Lunch", AT_1400, {"LOCATION:Cafe Nimrod"}}});
  clock_->set_time(AT_1400 + 60);
  c->meeting.set(std::make_shared<int>(1));
  nudge_meetings(*c);
  EXPECT_TRUE(offers().empty());
  c->meeting.set(nullptr);
  nudge_meetings(*c);
  ASSERT_EQ(offers().size(), 1u);
  EXPECT_EQ(offers()[0][0], "🎙 Standup");
}

TEST_F(NudgesOnTheMac, HeadsUpReadsNotificationsAndUnreadMailOnce) {
  keep_row("Airline", "Flight LY315", "", "received", "Your flight is delayed to 18:40", AT_1400 - 600,
           Json{{"read", "notification"}});
  keep_row("WhatsApp", "Dana", "", "received", "See you soon", AT_1400 - 300, Json{{"read", "notification"}});
  testing::FakePrograms programs(platform::sim_dir(), home_.path() / "fakes");
  programs.add("/usr/bin/osascript",
               {{.out = "Monday\tShop\tYour parcel\tOut for delivery today\x1e"
                        "Tuesday\tNews\tWeekly digest\tHello\x1e"}});
  clock_->set_time(AT_1400);
  answer = "Your flight leaves at 18:40; the parcel comes today.";
  nudge_admin(*c);
  nudge_admin(*c);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, ADMIN_PROMPT);
  EXPECT_EQ(asked[0].second,
            "Airline · Flight LY315: Your flight is delayed to 18:40\nMonday · Shop · Your parcel\nOut for delivery today");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "📌 Heads up");
}

TEST_F(NudgesOnTheMac, DatesInMessagesAreOfferedForTheCalendarOnce) {
  clock_->set_time(AT_1400);
  keep_row("WhatsApp", "Noa", "Noa", "received", "Dinner on Tuesday at 19:00?", AT_1400 - 600);
  keep_row("WhatsApp", "Noa", "Noa", "received", "Great to see you", AT_1400 - 500);
  answer = "2026-10-27 19:00 | | Dinner at Noa's | Haifa\n2026-10-20 10:00 | 30 | Past";
  nudge_dates(*c);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first.find("Today is Sunday 2026-10-25"), DATES_PROMPT.find("Today is {today}"));
  EXPECT_EQ(asked[0].second, "Sun 2026-10-25 13:50 · WhatsApp · Noa · Noa: Dinner on Tuesday at 19:00?");
  ASSERT_EQ(offers().size(), 1u);
  EXPECT_EQ(offers()[0][0], "📅 Dinner at Noa's");
  EXPECT_EQ(offers()[0][1], "Tue 27/10 19:00 · Haifa");
  EXPECT_EQ(offers()[0][2], "Add to Calendar");
  fake->callback<void()>(core::Op::offer)();
  ASSERT_EQ(fake->calls_of("add_event").size(), 1u);
  EXPECT_EQ(fake->calls_of("add_event")[0], (Json{"Dinner at Noa's", 1'793'127'600, 60, "Haifa"}));

  // The window moved on: the same messages are not read again.
  clock_->advance(900);
  nudge_dates(*c);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(NudgesOnTheMac, AFollowUpEmailAfterARecordedMeetingWithPeople) {
  calendar({{"Design review", AT_1400,
             {"ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com",
              "ATTENDEE;CN=Ron;PARTSTAT=ACCEPTED:mailto:ron@example.com"}}});
  const std::filesystem::path base = home_.path() / "meetings" / "2026-10-25 14.02.00";
  std::filesystem::create_directories(base.parent_path());
  base::files::write_atomic(memory::meetings::meeting_paths(base).notes, "# Design review\nWe chose the blue one.");
  answer = "Subject: Design review\n\nThanks both. Ron sends the mock-ups by Friday.";
  clock_->set_time(AT_1400 + 3600);
  follow_up(*c, base);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].first.find("Below are the notes of a meeting I just had: \"Design review\" with Dana Levi, Ron."),
            std::string::npos)
      << asked[0].first;
  EXPECT_EQ(asked[0].second, "# Design review\nWe chose the blue one.");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "✉️ Follow up: Design review");
  EXPECT_EQ(notices()[0][1], answer + "\n\n*To: dana@example.com, ron@example.com. Say \"send it\" to send.*");

  // A recording of no meeting with people, or with the kind off, tells nothing.
  settings({{"vendor", "anthropic"}, {"nudge_kinds", {{"follow_up", false}}}});
  follow_up(*c, base);
  const std::filesystem::path alone = home_.path() / "meetings" / "2026-10-25 09.00.00";
  base::files::write_atomic(memory::meetings::meeting_paths(alone).notes, "Thinking aloud.");
  settings({{"vendor", "anthropic"}});
  follow_up(*c, alone);
  EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace agent
