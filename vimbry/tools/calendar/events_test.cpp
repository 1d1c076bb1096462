// The calendar's shared vocabulary: the span of each day word, a search by words, the user's
// answer to an invitation, where a meeting happens and the link that joins it.
#include "vimbry/tools/calendar/events.h"

#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vimbry/tools/calendar/join_link.h"
#include "vimbry/tools/calendar/test_calendar.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::eventkit::Participant;
using platform::eventkit::ParticipantStatus;

namespace fm = platform::fm;

struct Moment {
  int year, month, day, hour = 0, minute = 0;
};

struct SpanCase {
  const char* name;
  const char* locale;
  std::optional<int> firstWeekday;
  Moment now;
  When when;
  Moment start;
  int days;
};

class SpanOfADayWord : public CalendarTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(SpanOfADayWord, StartsAndRunsAsTheWordSays) {
  const SpanCase& c = GetParam();
  locale(c.locale, c.firstWeekday);
  now(at(c.now.year, c.now.month, c.now.day, c.now.hour, c.now.minute));
  Events::Span span = Events::range(c.when);
  EXPECT_EQ(span.start, at(c.start.year, c.start.month, c.start.day, c.start.hour, c.start.minute));
  EXPECT_EQ(span.days, c.days);
}

// 2 March 2026 is a Monday; New York's clocks go forward on Sunday 8 March.
INSTANTIATE_TEST_SUITE_P(
    Table, SpanOfADayWord,
    ::testing::Values(
        SpanCase{"NextStartsNow", "en_US", {}, {2026, 3, 4, 15, 20}, When::next, {2026, 3, 4, 15, 20}, 14},
        SpanCase{"Today", "en_US", {}, {2026, 3, 4, 15, 20}, When::today, {2026, 3, 4}, 1},
        SpanCase{"Tomorrow", "en_US", {}, {2026, 3, 4, 15, 20}, When::tomorrow, {2026, 3, 5}, 1},
        SpanCase{"Yesterday", "en_US", {}, {2026, 3, 4, 15, 20}, When::yesterday, {2026, 3, 3}, 1},
        SpanCase{"MondayOnAMonday", "en_US", {}, {2026, 3, 2, 18}, When::monday, {2026, 3, 2}, 1},
        SpanCase{"MondayOnATuesday", "en_US", {}, {2026, 3, 3, 9}, When::monday, {2026, 3, 9}, 1},
        SpanCase{"SundayOverTheClockChange", "en_US", {}, {2026, 3, 3, 9}, When::sunday, {2026, 3, 8}, 1},
        SpanCase{"SaturdayFromSunday", "en_US", {}, {2026, 3, 1, 9}, When::saturday, {2026, 3, 7}, 1},
        SpanCase{"ThisWeekStartsToday", "en_US", {}, {2026, 3, 4, 15}, When::thisWeek, {2026, 3, 4}, 7},
        SpanCase{"NextWeekOnTheFirstWeekdaySundayFirst", "en_US", {}, {2026, 3, 1, 9}, When::nextWeek, {2026, 3, 8}, 7},
        SpanCase{"NextWeekMidweekSundayFirst", "en_US", {}, {2026, 3, 4, 9}, When::nextWeek, {2026, 3, 8}, 7},
        SpanCase{"NextWeekOnSundayMondayFirst", "en_GB", {}, {2026, 3, 1, 9}, When::nextWeek, {2026, 3, 2}, 7},
        SpanCase{"NextWeekOnTheFirstWeekdayMondayFirst", "en_GB", {}, {2026, 3, 2, 9}, When::nextWeek, {2026, 3, 9}, 7},
        SpanCase{"FirstWeekdaySetApartFromTheLocale", "en_US", 2, {2026, 3, 2, 9}, When::nextWeek, {2026, 3, 9}, 7},
        SpanCase{"NextMonthIsThirtyDaysFromToday", "en_US", {}, {2026, 3, 4, 15}, When::nextMonth, {2026, 3, 4}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WhenChoice, OffersTheFourteenWordsInOrderAndRefusesAnyOther) {
  auto tool = makeGetEvents();
  base::Json schema = tool->parameters().jsonSchema();
  EXPECT_EQ(schema["properties"]["when"]["enum"],
            base::Json({"next", "today", "tomorrow", "yesterday", "sunday", "monday", "tuesday", "wednesday",
                        "thursday", "friday", "saturday", "thisWeek", "nextWeek", "nextMonth"}));
  EXPECT_EQ(schema["properties"]["when"]["description"], std::string(eventsWhenGuide));
  EXPECT_EQ(schema["required"], base::Json::array({"when"}));
  try {
    tool->call(fm::GeneratedContent(base::Json{{"when", "someday"}}));
    FAIL() << "a day word outside the choice was read";
  } catch (const fm::DecodingError& error) {
    EXPECT_STREQ(error.what(), "Unexpected rawValue \"someday\" for When");
  }
  EXPECT_EQ(whenNamed("nextWeek"), When::nextWeek);
  EXPECT_EQ(whenNamed("NextWeek"), std::nullopt);
}

Participant person(std::optional<std::string> name, std::string url, ParticipantStatus status = ParticipantStatus::accepted,
                   bool me = false) {
  return {.name = std::move(name), .url = std::move(url), .isCurrentUser = me, .participantStatus = status};
}

Event titled(std::string title, std::vector<Participant> attendees = {}, double start = 0) {
  Event e;
  e.title = std::move(title);
  e.attendees = std::move(attendees);
  e.startDate = start;
  return e;
}

std::vector<std::string> titles(const std::vector<Event>& events) {
  std::vector<std::string> seen;
  for (const auto& e : events) seen.push_back(e.title);
  return seen;
}

TEST(EventsMatching, AnyWordInAnyTextIsEnough) {
  const std::vector<Event> events{titled("Design review", {person("Dana Levi", "mailto:dana@example.com")}),
                                  titled("Budget", {person("Avi Cohen", "mailto:avi@example.com"),
                                                    person("Me", myAddress, ParticipantStatus::accepted, true)}),
                                  titled("Standup", {person(std::nullopt, "mailto:noname@example.com")}),
                                  titled("פגישת צוות")};
  EXPECT_THAT(titles(Events::matching(events, "avi review")), ElementsAre("Design review", "Budget"));
  EXPECT_THAT(titles(Events::matching(events, "dana")), ElementsAre("Design review"));
  EXPECT_THAT(titles(Events::matching(events, "view")), ElementsAre("Design review"));  // inside a longer word
  EXPECT_THAT(titles(Events::matching(events, "me")), ElementsAre("Budget"));           // the user's own name too
  EXPECT_THAT(titles(Events::matching(events, "צוות")), ElementsAre("פגישת צוות"));
  EXPECT_THAT(Events::matching(events, "Review"), IsEmpty());  // the caller lower-cases the search
  EXPECT_THAT(Events::matching(events, "noname"), IsEmpty());  // an address is no name
  EXPECT_THAT(Events::matching(events, ""), IsEmpty());
  EXPECT_THAT(Events::matching(events, "   "), IsEmpty());
  EXPECT_THAT(Events::matching(events, "budget\tstandup"), IsEmpty());  // only spaces split
}

TEST(EventsOrder, ByStartWithTiesInTheStoresOrder) {
  std::vector<Event> events{titled("c", {}, 300), titled("a1", {}, 100), titled("b", {}, 200), titled("a2", {}, 100),
                            titled("a3", {}, 100)};
  EXPECT_THAT(titles(Events::inOrder(events)), ElementsAre("a1", "a2", "a3", "b", "c"));
}

class EventsReply : public TestHome {
 protected:
  void TearDown() override {
    inHebrew = false;
    TestHome::TearDown();
  }
  static Event invitation(std::optional<Participant> organizer, std::vector<Participant> attendees) {
    Event e = titled("Review", std::move(attendees));
    e.organizer = std::move(organizer);
    return e;
  }
};

TEST_F(EventsReply, TheUsersOwnAnswerToAnotherPersonsInvitation) {
  const Participant dana = person("Dana Levi", "mailto:dana@example.com");
  auto me = [](ParticipantStatus status) { return person("Me", myAddress, status, true); };
  const struct {
    ParticipantStatus status;
    const char* english;
    const char* hebrew;
  } answers[] = {
      {ParticipantStatus::accepted, "accepted", "אישרת"},   {ParticipantStatus::declined, "declined", "דחית"},
      {ParticipantStatus::tentative, "maybe", "אולי"},      {ParticipantStatus::pending, "not answered", "לא ענית"},
      {ParticipantStatus::delegated, "not answered", "לא ענית"}, {ParticipantStatus::unknown, "not answered", "לא ענית"},
  };
  for (const auto& a : answers) {
    Event e = invitation(dana, {dana, me(a.status)});
    inHebrew = false;
    EXPECT_EQ(Events::reply(e), a.english);
    inHebrew = true;
    EXPECT_EQ(Events::reply(e), a.hebrew);
  }
  inHebrew = false;
  // The first attendee that is the user answers.
  EXPECT_EQ(Events::reply(invitation(dana, {me(ParticipantStatus::declined), me(ParticipantStatus::accepted)})), "declined");
  // Organised by the user, even with the user among the attendees; no organizer; the user not invited.
  EXPECT_EQ(Events::reply(invitation(person("Me", myAddress, ParticipantStatus::unknown, true),
                                     {dana, me(ParticipantStatus::accepted)})),
            "");
  EXPECT_EQ(Events::reply(invitation(std::nullopt, {dana, me(ParticipantStatus::accepted)})), "");
  EXPECT_EQ(Events::reply(invitation(dana, {dana})), "");
}

struct LinkCase {
  const char* name;
  const char* location;
  const char* url;
  const char* notes;
  std::optional<std::string> link;
};

class JoinLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(JoinLink, IsFoundWhereTheTextsHoldIt) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(meetingJoinURL(c.location, c.url, c.notes), c.link);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinLink,
    ::testing::Values(
        LinkCase{"SchemeLessInTheNotesEndingASentence", "", "", "Join at zoom.us/j/123456.", "https://zoom.us/j/123456"},
        LinkCase{"Subdomain", "", "", "Link: https://acme.zoom.us/j/99?pwd=x", "https://acme.zoom.us/j/99?pwd=x"},
        LinkCase{"SchemeLessSubdomain", "", "", "dial us02web.zoom.us/j/8, then", "https://us02web.zoom.us/j/8"},
        LinkCase{"LookAlikeHostWithScheme", "", "", "https://notzoom.us/j/1", std::nullopt},
        LinkCase{"LookAlikeHostWithoutScheme", "", "", "myzoom.us/j/1", std::nullopt},
        LinkCase{"BareDomainWithoutAPath", "", "", "we use zoom.us for calls", std::nullopt},
        LinkCase{"AMailAddressOnAMeetingDomain", "", "", "write to dana@zoom.us/x", std::nullopt},
        LinkCase{"EscapedAmpersand", "", "", "https://meet.google.com/abc-defg-hij?authuser=0&amp;hs=1",
                 "https://meet.google.com/abc-defg-hij?authuser=0&hs=1"},
        LinkCase{"InBracketsAndParentheses", "", "", "[join](https://acme.webex.com/meet/dana)",
                 "https://acme.webex.com/meet/dana"},
        LinkCase{"CaseKeptAsWritten", "", "", "HTTPS://Zoom.US/j/1", "HTTPS://Zoom.US/j/1"},
        LinkCase{"EveryService", "", "",
                 "teams.live.com/meet/1 or teams.cloud.microsoft/meet/2 or whereby.com/dana or around.co/r/x",
                 "https://teams.live.com/meet/1"},
        LinkCase{"TheLocationComesFirst", "https://teams.microsoft.com/l/meetup-join/19", "https://example.com/x",
                 "https://zoom.us/j/1", "https://teams.microsoft.com/l/meetup-join/19"},
        LinkCase{"AnOrdinaryAddressBeforeTheMeeting", "", "", "Agenda https://docs.example.com/a then zoomgov.com/j/5",
                 "https://zoomgov.com/j/5"},
        LinkCase{"TheEventsOwnAddress", "", " https://intranet.example.com/room/5\n", "", "https://intranet.example.com/room/5"},
        LinkCase{"TheOwnAddressOfAnotherScheme", "", "ftp://files.example.com/a", "", std::nullopt},
        LinkCase{"TheOwnAddressWithASpace", "", "https://example.com/a b", "", std::nullopt},
        LinkCase{"Nothing", "Room 2", "", "Bring the drafts", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts without an address are read without the library that parses addresses, which the
// calendar's listings would otherwise open for every event.
TEST(JoinLink, TextsWithoutAnAddressLeaveTheAddressParserUnopened) {
  EXPECT_EQ(meetingJoinURL("Room 2", "", "Bring the drafts"), std::nullopt);
  EXPECT_EQ(meetingJoinURL("", " \n", ""), std::nullopt);
  EXPECT_EQ(dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

class EventsPlace : public EventsReply {};

TEST_F(EventsPlace, TellsWhereAndHowToJoin) {
  auto at = [](std::optional<std::string> location, std::optional<std::string> notes = std::nullopt) {
    Event e;
    e.location = std::move(location);
    e.notes = std::move(notes);
    return e;
  };
  EXPECT_EQ(Events::place(at("  Room 2\n")), "Location: Room 2");
  EXPECT_EQ(Events::place(at("https://zoom.us/j/1")), "[Join meeting](https://zoom.us/j/1)");
  EXPECT_EQ(Events::place(at("Room 2", "zoom.us/j/1")), "Location: Room 2 · [Join meeting](https://zoom.us/j/1)");
  EXPECT_EQ(Events::place(at(std::nullopt)), "Location/link not specified");
  EXPECT_EQ(Events::place(at(" \n")), "Location/link not specified");
  inHebrew = true;
  EXPECT_EQ(Events::place(at("Room 2", "zoom.us/j/1")), "מיקום: Room 2 · [הצטרפות לפגישה](https://zoom.us/j/1)");
  EXPECT_EQ(Events::place(at(std::nullopt)), "לא צוין מיקום או קישור");
}

}  // namespace
}  // namespace vimbry::calendar
