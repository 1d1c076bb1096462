#pragma once
// A new event handed to Calendar as an iCalendar file, which Calendar opens and offers to add
// to a calendar of the user's choice.
#include <string>

namespace mac {

// Writes the event (starting at `start`, epoch seconds, lasting `minutes`, at `place` when it
// is not blank) to event.ics in a new private folder and opens it with `open`. Nothing is
// waited for: whether the user added it is never known.
void add_event(const std::string& title, double start, int minutes = 60, const std::string& place = "");

// add_event for a date the system found in a text (its epoch seconds), one hour long.
void _calendar_event(const std::string& title, double date);

namespace detail {

inline constexpr std::size_t EVENT_TEXT_CHARACTERS = 200;

// The event file's text (CRLF lines), made at `now`.
std::string _event_text(const std::string& title, double start, int minutes, const std::string& place,
                        double now);

}  // namespace detail
}  // namespace mac
