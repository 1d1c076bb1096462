#pragma once
// An iCalendar text with the events that cannot reach some days left out before libical parses
// it: a store of thousands of events is parsed for the few of the days asked, where the parse
// of every event was most of a calendar question's time.
#include <string>
#include <string_view>

namespace platform::ics {

// Days as comparable numbers (year * 10000 + month * 100 + day), read from times as written,
// without their zones.
struct DayRange {
  int first = 0;
  int last = 99999999;
};

// The text with each top-level VEVENT left out whose written DTSTART and DTEND days both lie
// before days.first or both after days.last, every other byte as it was. An event is kept
// whenever it may reach the days some other way or cannot be judged from its text: a series
// (RRULE, RDATE), an override (RECURRENCE-ID), one without a single DTSTART and DTEND of its own
// (DURATION), or one whose times do not begin with a date.
std::string events_reaching(std::string_view text, DayRange days);

}  // namespace platform::ics
