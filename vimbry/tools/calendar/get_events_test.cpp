// getEvents on fixture calendars: the lines the model and the helper core's shortcuts read, the
// cards the user sees, in both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "vimbry/test_pipes.h"
#include "vimbry/tools/calendar/events.h"
#include "vimbry/tools/calendar/test_calendar.h"
#include "vimbry/tools/cards_note_text.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using vimbry::test::cardsNote;
constexpr const char* mayNotRead = "Orvessa may not read the calendar: System Settings, Privacy & Security, Calendars";
constexpr const char* nowhere = "Location/link not specified";

// Tuesday 3 March 2026, 10:00 in New York.
class GetEventsTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    now(at(2026, 3, 3, 10));
  }

  static std::string call(When when, std::optional<std::string> search = std::nullopt) {
    return Events::call({when, std::move(search)});
  }
  static std::vector<std::string> lines(const std::string& text) { return base::text::split(text, "\n"); }
  static std::vector<std::string> cardTitles() {
    std::vector<std::string> titles;
    for (const Card& card : cards.get()) titles.push_back(card.title);
    return titles;
  }

  FixtureEvent on(int day, int hour, int minute, int minutes, std::string title, std::vector<std::string> lines = {}) {
    double start = at(2026, 3, day, hour, minute);
    return {std::move(title), start, start + minutes * 60, std::move(lines)};
  }

  // A meeting tomorrow at nine in Room 2 that Dana organised, with Avi, to which the user
  // answered maybe.
  FixtureEvent designReview() {
    return on(4, 9, 0, 30, "Design review",
              {"LOCATION:Room 2", "ORGANIZER;CN=Dana Levi:mailto:dana@example.com",
               "ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com",
               "ATTENDEE;CN=Me;PARTSTAT=TENTATIVE:mailto:me@example.com",
               "ATTENDEE;CN=avi.cohen@example.com;PARTSTAT=ACCEPTED:mailto:avi.cohen@example.com"});
  }
};

TEST_F(GetEventsTest, NextListsTheRunningThenTheNextThenTheLaterOnes) {
  events({on(5, 11, 0, 60, "Planning"), on(3, 8, 0, 60, "Breakfast"), on(3, 9, 0, 120, "Standup"),
          on(3, 9, 30, 60, "Pairing"), on(3, 14, 0, 60, "Review"), designReview(), on(6, 9, 0, 60, "Retro")});
  EXPECT_THAT(lines(call(When::next)),
              ElementsAre("Now: Today 09:00–11:00 (now): Standup · Location/link not specified",
                          "Now: Today 09:30–10:30 (now): Pairing · Location/link not specified",
                          "Next: Today 14:00–15:00: Review · Location/link not specified",
                          "Later: Tomorrow 09:00–09:30: Design review · Location: Room 2 (with Dana Levi, Avi Cohen) "
                          "[your reply: maybe]",
                          "Later: Thursday, Mar 5 11:00–12:00: Planning · Location/link not specified",
                          "(Shown to the user as cards under your reply: answer in a sentence or two, without listing "
                          "them again.)"));
  EXPECT_THAT(cardTitles(), ElementsAre("Standup", "Pairing", "Review", "Design review", "Planning"));
  EXPECT_EQ(cards.get()[0].subtitle, "Now · Today");
  EXPECT_EQ(cards.get()[0].highlight, "09:00–11:00 (now)");

  // The next-meeting shortcut asks for more when it looks further ahead.
  cards.set({});
  nextShown = 6;
  EXPECT_EQ(lines(call(When::next)).size(), 7u);
}

TEST_F(GetEventsTest, AnInvitationsLineAndCard) {
  events({designReview()});
  EXPECT_EQ(call(When::next),
            std::string("Next: Tomorrow 09:00–09:30: Design review · Location: Room 2 (with Dana Levi, Avi Cohen) "
                        "[your reply: maybe]") +
                cardsNote);
  EXPECT_THAT(cards.get(), ElementsAre(Card{.title = "Design review",
                                            .subtitle = "Next · Tomorrow · Room 2 · with Dana Levi, Avi Cohen · your "
                                                        "reply: maybe",
                                            .highlight = "09:00–09:30",
                                            .link = "",
                                            .buttons = {}}));
}

TEST_F(GetEventsTest, TheJoinLinkInTheLineAndTheCard) {
  events({on(3, 15, 0, 30, "Sync", {"LOCATION:https://zoom.us/j/42", "ORGANIZER;CN=Me:mailto:me@example.com",
                                    "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.com",
                                    "ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com"}),
          on(3, 16, 0, 30, "Hybrid", {"LOCATION:Room 4", "DESCRIPTION:Or join at us02web.zoom.us/j/7."})});
  // The user's own meeting has no reply part; a location that is the link shows once.
  EXPECT_THAT(lines(call(When::today)),
              ElementsAre("Today 15:00–15:30: Sync · [Join meeting](https://zoom.us/j/42) (with Dana Levi)",
                          "Today 16:00–16:30: Hybrid · Location: Room 4 · [Join meeting](https://us02web.zoom.us/j/7)",
                          ::testing::_));
  EXPECT_THAT(cards.get(),
              ElementsAre(Card{"Sync", "Today · Join link · with Dana Levi", "15:00–15:30", "https://zoom.us/j/42", {}},
                          Card{"Hybrid", "Today · Room 4 · Join link", "16:00–16:30", "https://us02web.zoom.us/j/7", {}}));
}

TEST_F(GetEventsTest, ADayListsTwentyFiveWithoutLabels) {
  std::vector<FixtureEvent> day;
  for (int i = 0; i < 30; ++i) day.push_back(on(3, 8 + i / 3, i % 3 * 20, 20, "Slot " + std::to_string(i + 1)));
  events(day);
  auto listed = lines(call(When::today));
  ASSERT_EQ(listed.size(), 26u);
  EXPECT_EQ(listed[0], "Today 08:00–08:20: Slot 1 · Location/link not specified");
  EXPECT_EQ(listed[24], "Today 16:00–16:20: Slot 25 · Location/link not specified");
  EXPECT_EQ(cards.get().size(), 25u);
}

TEST_F(GetEventsTest, ASearchOnlyALaterMeetingHoldsFindsItWithoutAHead) {
  events({on(4, 9, 0, 30, "Standup"), on(4, 12, 0, 60, "Lunch"), on(10, 10, 0, 60, "Team offsite")});
  EXPECT_EQ(call(When::tomorrow, "  OFFSITE\t"),
            std::string("Tuesday, Mar 10 10:00–11:00: Team offsite · ") + nowhere + cardsNote);
}

TEST_F(GetEventsTest, ASearchNothingHoldsGivesTheHeadAndTheDaysEvents) {
  events({on(4, 9, 0, 30, "Standup"), on(4, 12, 0, 60, "Lunch"), on(10, 10, 0, 60, "Team offsite")});
  EXPECT_EQ(call(When::tomorrow, "Dentist"),
            std::string("None matched \"dentist\"; all of them:\n") + "Tomorrow 09:00–09:30: Standup · " + nowhere +
                "\nTomorrow 12:00–13:00: Lunch · " + nowhere + cardsNote);
}

TEST_F(GetEventsTest, AnEmptySpanHasNoEvents) {
  events({on(4, 9, 0, 30, "Standup")});
  EXPECT_EQ(call(When::yesterday), "No events.");
  EXPECT_EQ(call(When::yesterday, "standup"), "Tomorrow 09:00–09:30: Standup · " + std::string(nowhere) + cardsNote);
  cards.set({});
  EXPECT_EQ(call(When::yesterday, "dentist"), "No events.");
  EXPECT_THAT(cards.get(), IsEmpty());
}

TEST_F(GetEventsTest, TimesAcrossMidnightAllDayAndUntitled) {
  events({on(3, 23, 0, 120, "Late deploy"),
          {"Holiday", at(2026, 3, 3), at(2026, 3, 4), {}, true},
          on(3, 11, 0, 30, "")});
  EXPECT_THAT(lines(call(When::today)),
              ElementsAre("Today all day (now): Holiday · Location/link not specified",
                          "Today 11:00–11:30: (no title) · Location/link not specified",
                          "Today 23:00–Wednesday, Mar 4 01:00: Late deploy · Location/link not specified", ::testing::_));
}

TEST_F(GetEventsTest, NamesMadeFromAddressesAndTheFirstFiveOnly) {
  std::vector<std::string> people{"ORGANIZER;CN=Me:mailto:me@example.com"};
  for (const char* name : {"first.last@example.com", "@@", "DANA..LEVI@x", "Avi", "Noa", "Tal", "Omer"}) {
    people.push_back(std::string("ATTENDEE;CN=\"") + name + "\":mailto:someone@example.com");
  }
  people.push_back("ATTENDEE:mailto:nameless@example.com");
  events({on(3, 15, 0, 30, "Crowd", people)});
  EXPECT_EQ(lines(call(When::today))[0],
            "Today 15:00–15:30: Crowd · Location/link not specified (with First Last, @@, Dana Levi, Avi, Noa)");
  EXPECT_EQ(cards.get()[0].subtitle, "Today · with First Last, @@, Dana Levi, Avi, Noa");
}

TEST_F(GetEventsTest, AWeekAcrossTheClockChangeIsSevenCalendarDays) {
  now(at(2026, 3, 5, 10));
  events({on(11, 23, 30, 20, "Last of the week"), on(12, 0, 30, 20, "First of the next")});
  call(When::thisWeek);
  EXPECT_THAT(cardTitles(), ElementsAre("Last of the week"));
}

TEST_F(GetEventsTest, AHebrewMessage) {
  arguments({"--chat", "--stream"});
  LinePipes pipes;
  inHebrew = true;
  events({designReview(), on(3, 9, 0, 120, ""), {"Holiday", at(2026, 3, 5), at(2026, 3, 6), {}, true}});
  EXPECT_EQ(call(When::next),
            "עכשיו: היום 09:00–11:00 (עכשיו): (ללא כותרת) · לא צוין מיקום או קישור\n"
            "הבאה: מחר 09:00–09:30: Design review · מיקום: Room 2 (עם Dana Levi, Avi Cohen) [התשובה שלך: אולי]\n"
            "אחר כך: יום חמישי, 5 במרץ כל היום: Holiday · לא צוין מיקום או קישור\n"
            "(מוצג למשתמש ככרטיסים מתחת לתשובה שלך: ענה במשפט או שניים, בלי לפרט אותם שוב.)");
  EXPECT_EQ(cards.get()[1].subtitle, "הבאה · מחר · Room 2 · עם Dana Levi, Avi Cohen · התשובה שלך: אולי");
  EXPECT_EQ(pipes.written(), "{\"status\":\"קורא את היומן…\"}\n");
  EXPECT_EQ(call(When::yesterday), "אין אירועים.");
  EXPECT_EQ(call(When::tomorrow, "רופא"),
            "אף אחד לא תאם \"רופא\"; כולם:\nמחר 09:00–09:30: Design review · מיקום: Room 2 (עם Dana Levi, Avi "
            "Cohen) [התשובה שלך: אולי]\n(מוצג למשתמש ככרטיסים מתחת לתשובה שלך: ענה במשפט או שניים, בלי לפרט אותם שוב.)");
  allow("denied");
  EXPECT_EQ(call(When::today), mayNotRead);
}

TEST_F(GetEventsTest, WithoutAccessOnlyThePermissionText) {
  events({on(3, 15, 0, 30, "Sync")});
  for (const char* privacy : {R"({"status": {"events": "denied"}})", R"({"status": {"events": "writeOnly"}})",
                              R"({"answers": {"events": "denied"}})", R"({"answers": {"events": "error"}})"}) {
    write("privacy.json", privacy);
    EXPECT_EQ(call(When::today), mayNotRead) << privacy;
  }
  EXPECT_THAT(cards.get(), IsEmpty());
  // Asked when the user has not decided; allowed, the calendar is read at once.
  write("privacy.json", R"({"answers": {"events": "fullAccess"}})");
  EXPECT_EQ(lines(call(When::today))[0], "Today 15:00–15:30: Sync · Location/link not specified");
  EXPECT_EQ(base::parse_json(read("privacy.json"))["asked"], base::Json::array({"events"}));
}

TEST_F(GetEventsTest, ARunByNameMakesNoCardsAndNoCardsNote) {
  arguments({"--chat", "--tool"});
  events({on(3, 15, 0, 30, "Sync")});
  EXPECT_EQ(call(When::today), "Today 15:00–15:30: Sync · Location/link not specified");
  EXPECT_THAT(cards.get(), IsEmpty());
}

}  // namespace
}  // namespace vimbry::calendar
