#include "platform/stores/event_kit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/files.h"
#include "base/log.h"
#include "platform/stores/calendar.h"
#include "platform/system/test_sim_dir.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/time_zone.h"

namespace platform::eventkit {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A weekly standup across the clocks going forward on 8 March 2026, one Monday excluded and
// one moved to the Tuesday after; an all-day holiday; a flight through the night; an evening
// event that ends at midnight; a meeting the user was invited to.
constexpr const char* WORK = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Test//EN
X-WR-CALNAME:Work
BEGIN:VEVENT
UID:standup
SUMMARY:Standup
DTSTART;TZID=America/New_York:20260302T100000
DTEND;TZID=America/New_York:20260302T103000
RRULE:FREQ=WEEKLY;COUNT=10
EXDATE;TZID=America/New_York:20260316T100000
END:VEVENT
BEGIN:VEVENT
UID:holiday
SUMMARY:Holiday
DTSTART;VALUE=DATE:20260310
DTEND;VALUE=DATE:20260311
TRANSP:TRANSPARENT
END:VEVENT
BEGIN:VEVENT
UID:flight
SUMMARY:Flight
DTSTART:20260310T020000Z
DTEND:20260310T120000Z
END:VEVENT
BEGIN:VEVENT
UID:evening
SUMMARY:Evening
DTSTART;TZID=America/New_York:20260309T230000
DTEND;TZID=America/New_York:20260310T000000
END:VEVENT
BEGIN:VEVENT
UID:standup
RECURRENCE-ID;TZID=America/New_York:20260323T100000
SUMMARY:Standup (moved)
DTSTART;TZID=America/New_York:20260324T150000
DTEND;TZID=America/New_York:20260324T153000
END:VEVENT
BEGIN:VEVENT
UID:review
SUMMARY:Design review
DTSTART:20260310T150000Z
DTEND:20260310T160000Z
LOCATION:Room 4\, second floor
URL:https://meet.example.com/abc
DESCRIPTION:Bring the drafts
ORGANIZER;CN=Dana Levi:mailto:dana@example.com
ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com
ATTENDEE;PARTSTAT=DECLINED:MAILTO:Me@Example.com
ATTENDEE;CN=Room:urn:uuid:room-4
END:VEVENT
END:VCALENDAR
)";

class EventStoreTest : public SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    std::filesystem::create_directories(dir / "calendars");
    std::filesystem::create_directories(dir / "reminders");
    write("calendars/work.ics", WORK);
    write("eventkit.json", R"({"defaultCalendar": "work", "defaultList": "todo", "me": ["me@example.com"]})");
    allow("fullAccess");
  }
  void TearDown() override {
    base::log::set_sink({});
    SimDirTest::TearDown();
  }

  void write(const std::string& name, std::string_view text) { base::files::write_atomic(dir / name, text); }
  std::string read(const std::string& name) { return base::files::read(dir / name).value_or(""); }
  void allow(const std::string& state) {
    write("privacy.json", R"({"status": {"events": ")" + state + R"(", "reminders": ")" + state + R"("}})");
  }

  double at(int year, int month, int day, int hour = 0, int minute = 0) {
    return *ny.date(year, month, day, hour, minute);
  }
  // The titles and local start times of a day's events.
  std::vector<std::string> day(int year, int month, int d) {
    std::vector<std::string> seen;
    double start = at(year, month, d);
    for (const Event& e : store.events(start, ny.adding_days(start, 1))) {
      auto c = ny.components(e.startDate);
      seen.push_back(e.title + " " + std::to_string(c.day) + "@" + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
    }
    return seen;
  }

  ::testing::ScopedTimeZone zone{"America/New_York"};
  Calendar ny{"America/New_York", "en_US"};
  EventStore store;
};

TEST_F(EventStoreTest, DaysOfTheSpanTable) {
  struct Case {
    int month, day;
    std::vector<std::string> titles;
  } cases[] = {
      {3, 2, {"Standup 2@10:0"}},
      {3, 9, {"Standup 9@10:0", "Flight 9@22:0", "Evening 9@23:0"}},  // clocks went forward: still 10:00
      {3, 10, {"Holiday 10@0:0", "Flight 9@22:0", "Design review 10@11:0"}},  // "Evening" ends at 00:00
      {3, 16, {}},                                    // excluded
      {3, 23, {}},                                    // moved out of its day...
      {3, 24, {"Standup (moved) 24@15:0"}},           // ...into the next
      {3, 30, {"Standup 30@10:0"}},
      {5, 11, {}},                                    // after the tenth occurrence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(day(2026, c.month, c.day), c.titles) << c.month << "/" << c.day;
  }
}

TEST_F(EventStoreTest, ReadsTheFieldsTheToolsUse) {
  auto events = store.events(at(2026, 3, 10, 11), at(2026, 3, 10, 12));
  ASSERT_EQ(events.size(), 2u);  // the holiday, then the review
  const Event& e = events[1];
  EXPECT_EQ(e.eventIdentifier, "review");
  EXPECT_EQ(e.calendar, (CalendarRef{"work", "Work"}));
  EXPECT_EQ(e.location, "Room 4, second floor");
  EXPECT_EQ(e.URL, "https://meet.example.com/abc");
  EXPECT_EQ(e.notes, "Bring the drafts");
  EXPECT_EQ(e.availability, Availability::busy);
  ASSERT_TRUE(e.organizer);
  EXPECT_EQ(e.organizer->name, "Dana Levi");
  EXPECT_FALSE(e.organizer->isCurrentUser);
  ASSERT_EQ(e.attendees.size(), 3u);
  EXPECT_EQ(e.attendees[0].participantStatus, ParticipantStatus::accepted);
  EXPECT_EQ(e.attendees[1].url, "MAILTO:Me@Example.com");
  EXPECT_FALSE(e.attendees[1].name);
  EXPECT_TRUE(e.attendees[1].isCurrentUser);
  EXPECT_EQ(e.attendees[1].participantStatus, ParticipantStatus::declined);
  EXPECT_EQ(e.attendees[2].url, "urn:uuid:room-4");
  EXPECT_EQ(e.attendees[2].participantStatus, ParticipantStatus::pending);

  auto holiday = store.events(at(2026, 3, 10), at(2026, 3, 10, 1));
  ASSERT_FALSE(holiday.empty());
  EXPECT_TRUE(holiday[0].isAllDay);
  EXPECT_EQ(holiday[0].availability, Availability::free);
  EXPECT_EQ(holiday[0].endDate, at(2026, 3, 11));
}

TEST_F(EventStoreTest, ARepeatingEventByIdentifierIsItsFirstOccurrence) {
  auto e = store.eventWithIdentifier("standup");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->startDate, at(2026, 3, 2, 10));
  EXPECT_EQ(e->occurrenceDate, at(2026, 3, 2, 10));
  EXPECT_EQ(store.eventWithIdentifier("review")->occurrenceDate, std::nullopt);
  EXPECT_FALSE(store.eventWithIdentifier("nothing"));
}

TEST_F(EventStoreTest, OneOccurrenceMovedOrRemovedLeavesTheRest) {
  Event thirtieth = store.events(at(2026, 3, 30), at(2026, 3, 31)).at(0);
  thirtieth.startDate += 3600;
  thirtieth.endDate += 3600;
  thirtieth.title = "Standup, later";
  store.saveEvent(thirtieth);
  Event sixth = store.events(at(2026, 4, 6), at(2026, 4, 7)).at(0);
  store.removeEvent(sixth);

  EXPECT_THAT(day(2026, 3, 30), ElementsAre("Standup, later 30@11:0"));
  EXPECT_THAT(day(2026, 4, 6), IsEmpty());
  EXPECT_THAT(day(2026, 4, 13), ElementsAre("Standup 13@10:0"));
  EXPECT_THAT(day(2026, 3, 24), ElementsAre("Standup (moved) 24@15:0"));
  EXPECT_EQ(store.eventWithIdentifier("standup")->startDate, at(2026, 3, 2, 10));

  // Moving the moved one again changes its override, not a new one.
  Event moved = store.events(at(2026, 3, 24), at(2026, 3, 25)).at(0);
  moved.startDate = at(2026, 3, 25, 9);
  moved.endDate = at(2026, 3, 25, 9, 30);
  store.saveEvent(moved);
  EXPECT_THAT(day(2026, 3, 24), IsEmpty());
  EXPECT_THAT(day(2026, 3, 25), ElementsAre("Standup (moved) 25@9:0"));
}

TEST_F(EventStoreTest, RemovingAnEventThatDoesNotRepeatRemovesIt) {
  Event review = *store.eventWithIdentifier("review");
  store.removeEvent(review);
  EXPECT_FALSE(store.eventWithIdentifier("review"));
  EXPECT_THROW(store.removeEvent(review), Error);
}

TEST_F(EventStoreTest, ANewEventGoesToTheDefaultCalendarAndAnotherProcessReadsIt) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    EventStore other;
    Event e = other.newEvent();
    e.title = "Lunch with Noa";
    e.startDate = at(2026, 3, 11, 12);
    e.endDate = at(2026, 3, 11, 13);
    e.location = "Cafe";
    other.saveEvent(e);
    _exit(e.eventIdentifier.empty() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto events = store.events(at(2026, 3, 11), at(2026, 3, 12));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].title, "Lunch with Noa");
  EXPECT_EQ(events[0].location, "Cafe");
  EXPECT_EQ(events[0].calendar, (CalendarRef{"work", "Work"}));
  EXPECT_EQ(store.eventWithIdentifier(events[0].eventIdentifier)->title, "Lunch with Noa");
  EXPECT_THAT(day(2026, 3, 9), ElementsAre("Standup 9@10:0", "Flight 9@22:0", "Evening 9@23:0"));  // the rest kept
}

TEST_F(EventStoreTest, WithoutADefaultCalendarASaveFails) {
  write("eventkit.json", "{}");
  Event e = store.newEvent();
  EXPECT_FALSE(e.calendar);
  e.title = "Nowhere";
  try {
    store.saveEvent(e);
    ADD_FAILURE() << "saved without a calendar";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "No calendar has been set.");
  }
}

TEST_F(EventStoreTest, WithoutAccessNothingIsReadOrWritten) {
  allow("denied");
  EXPECT_THAT(store.events(at(2026, 3, 1), at(2026, 4, 1)), IsEmpty());
  EXPECT_FALSE(store.eventWithIdentifier("review"));
  Event e;
  e.calendar = CalendarRef{"work", "Work"};
  EXPECT_THROW(store.saveEvent(e), Error);
  EXPECT_EQ(read("calendars/work.ics"), WORK);
}

TEST_F(EventStoreTest, AFailedWriteKeepsTheOldFile) {
  const testing::FailingWrites failing;
  Event review = *store.eventWithIdentifier("review");
  review.title = "Renamed";
  EXPECT_ANY_THROW(store.saveEvent(review));
  EXPECT_EQ(read("calendars/work.ics"), WORK);
  EXPECT_EQ(store.eventWithIdentifier("review")->title, "Design review");
}

TEST_F(EventStoreTest, AnUnreadableCalendarIsSkippedAndNeverRewritten) {
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  write("calendars/broken.ics", "this is no calendar");
  EXPECT_THAT(day(2026, 3, 2), ElementsAre("Standup 2@10:0"));
  EXPECT_EQ(logged.size(), 1u);
  Event e;
  e.calendar = CalendarRef{"broken", "broken"};
  e.title = "Lost";
  EXPECT_ANY_THROW(store.saveEvent(e));
  EXPECT_EQ(read("calendars/broken.ics"), "this is no calendar");
}

TEST_F(EventStoreTest, RemindersKeepDueComponentsAndAlarmsThatLibicalReadsBack) {
  Reminder r = store.newReminder();
  ASSERT_EQ(r.calendar, (CalendarRef{"todo", "todo"}));
  r.title = "Call the bank";
  r.dueDateComponents = DueComponents{2026, 12, 17, 10, 0};
  Alarm absolute;
  absolute.absoluteDate = at(2026, 12, 17, 10);
  Alarm arrival;
  arrival.structuredLocation = StructuredLocation{"Office", std::pair{32.0853, 34.7818}, 150};
  arrival.proximity = Proximity::enter;
  r.alarms = {absolute, arrival};
  store.saveReminder(r);
  Reminder later = store.newReminder();
  later.title = "Someday";
  store.saveReminder(later);

  auto open = store.incompleteReminders();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].title, "Call the bank");
  EXPECT_EQ(open[0].dueDateComponents, (DueComponents{2026, 12, 17, 10, 0}));
  EXPECT_EQ(open[0].alarms, r.alarms);
  EXPECT_FALSE(open[1].dueDateComponents);

  // libical itself reads the file the store wrote.
  icalcomponent* root = icalparser_parse_string(read("reminders/todo.ics").c_str());
  ASSERT_NE(root, nullptr);
  icalcomponent* todo = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
  icaltimetype due = icalcomponent_get_due(todo);
  EXPECT_EQ(std::string(icaltime_as_ical_string(due)), "20261217T100000");
  icalcomponent* alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT);
  icaltriggertype trigger = icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
  EXPECT_EQ(icaltime_as_timet(trigger.time), static_cast<time_t>(at(2026, 12, 17, 10)));
  icalcomponent* place = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT);
  ASSERT_NE(place, nullptr);
  std::string text = icalcomponent_as_ical_string(place);
  EXPECT_NE(text.find("X-PROXIMITY:ARRIVE"), std::string::npos) << text;
  EXPECT_NE(text.find("X-LOCATION-GEO:32.0853,34.7818"), std::string::npos) << text;
  icalcomponent_free(root);

  open[0].completed = true;
  store.saveReminder(open[0]);
  auto still = store.incompleteReminders();
  ASSERT_EQ(still.size(), 1u);
  EXPECT_EQ(still[0].title, "Someday");
  EXPECT_NE(read("reminders/todo.ics").find("COMPLETED:"), std::string::npos);
}

TEST_F(EventStoreTest, ADateOnlyDueHasNoClock) {
  Reminder r = store.newReminder();
  r.title = "Pay rent";
  r.dueDateComponents = DueComponents{2026, 4, 1, std::nullopt, std::nullopt};
  store.saveReminder(r);
  EXPECT_NE(read("reminders/todo.ics").find("DUE;VALUE=DATE:20260401"), std::string::npos);
  EXPECT_EQ(store.incompleteReminders().at(0).dueDateComponents, r.dueDateComponents);
}

}  // namespace
}  // namespace platform::eventkit
