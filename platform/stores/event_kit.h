#pragma once
// EventKit: the user's calendars and reminder lists. The simulated Mac keeps them under
// sim_dir() as iCalendar files, one per calendar or list, which any process reads and writes:
//   calendars/<id>.ics   events (VEVENT), repeating ones by RRULE, RDATE, EXDATE and
//                        RECURRENCE-ID overrides; times in UTC, with a TZID, floating (the
//                        current zone) or all-day dates
//   reminders/<id>.ics   reminders (VTODO) with their alarms (VALARM)
//   eventkit.json        {"defaultCalendar": "<id>", "defaultList": "<id>",
//                         "me": ["mailto:me@example.com", ...]}
// A calendar's title is its X-WR-CALNAME, else its id; "me" lists the user's own addresses,
// which make a participant the current user. Access goes through the privacy database
// (privacy.h): without full access a store reads nothing and saves nothing. Every change
// rewrites its one file whole, under a lock, from what the file holds at that moment, so two
// processes never lose each other's changes; a file that cannot be read as a calendar is
// skipped with a log line and never rewritten.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/stores/privacy.h"

namespace platform::eventkit {

// EKError's description reaches the user: "No calendar has been set."...
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class EntityType { event, reminder };

enum class ParticipantStatus { unknown, pending, accepted, declined, tentative, delegated, completed, inProcess };

enum class Availability { notSupported, busy, free, tentative, unavailable };

struct CalendarRef {
  std::string calendarIdentifier;  // the file's name without ".ics"
  std::string title;
  bool operator==(const CalendarRef&) const = default;
};

struct Participant {
  std::optional<std::string> name;  // CN
  std::string url;                  // the address as written: "mailto:dana@example.com"
  bool isCurrentUser = false;
  ParticipantStatus participantStatus = ParticipantStatus::unknown;  // PARTSTAT
};

struct Event {
  std::string eventIdentifier;  // the UID; empty until saved
  std::optional<CalendarRef> calendar;
  std::string title;
  double startDate = 0;  // epoch seconds; an all-day event spans its days' local midnights
  double endDate = 0;
  bool isAllDay = false;
  std::optional<std::string> location;
  std::optional<std::string> URL;
  std::optional<std::string> notes;
  std::optional<Participant> organizer;
  std::vector<Participant> attendees;
  Availability availability = Availability::busy;  // TRANSPARENT reads as free
  // The start this occurrence has in its series (its RECURRENCE-ID); none for an event that
  // does not repeat. Saving or removing changes this occurrence alone.
  std::optional<double> occurrenceDate;
};

// A reminder's due date as days and clock, in the current calendar; a date alone when no
// hour is set.
struct DueComponents {
  int year = 0;
  int month = 0;
  int day = 0;
  std::optional<int> hour;
  std::optional<int> minute;
  bool operator==(const DueComponents&) const = default;
};

struct StructuredLocation {
  std::string title;
  std::optional<std::pair<double, double>> geoLocation;  // latitude, longitude
  double radius = 0;                                     // metres; 0 lets the system choose
  bool operator==(const StructuredLocation&) const = default;
};

enum class Proximity { none, enter, leave };

// An alarm at a moment, or on arriving at (leaving) a place.
struct Alarm {
  std::optional<double> absoluteDate;
  std::optional<StructuredLocation> structuredLocation;
  Proximity proximity = Proximity::none;
  bool operator==(const Alarm&) const = default;
};

struct Reminder {
  std::string calendarItemIdentifier;  // the UID; empty until saved
  std::optional<CalendarRef> calendar;
  std::string title;
  std::optional<DueComponents> dueDateComponents;
  bool completed = false;
  std::vector<Alarm> alarms;
};

class EventStore {
 public:
  static privacy::Authorization authorizationStatus(EntityType type);
  // Ask the user when they have not decided (see privacy.h); true when granted. Throws
  // privacy::RequestError when the request itself fails.
  bool requestFullAccessToEvents();
  bool requestFullAccessToReminders();

  // Every occurrence in any calendar that overlaps [start, end), calendars in the order of
  // their ids, events in file order, a series' occurrences in time order. An event that ends
  // when the span starts is out; a moment-long event at the span's start is in.
  std::vector<Event> events(double start, double end) const;
  // A repeating event's first occurrence, as EventKit gives it.
  std::optional<Event> eventWithIdentifier(std::string_view identifier) const;
  std::optional<CalendarRef> defaultCalendarForNewEvents() const;
  // eventWithEventStore: a new event in the default calendar, when there is one.
  Event newEvent() const;
  // With the span of this event: a new event is added to its calendar and gets its
  // identifier; an occurrence of a series changes alone. Throws Error.
  void saveEvent(Event& event);
  void removeEvent(const Event& event);

  std::vector<Reminder> incompleteReminders() const;
  std::optional<CalendarRef> defaultCalendarForNewReminders() const;
  Reminder newReminder() const;
  // Saved and committed at once. Throws Error.
  void saveReminder(Reminder& reminder);
};

}  // namespace platform::eventkit
