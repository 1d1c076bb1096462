#pragma once
// What the calendar tools share besides the day words: the access they ask for, and for the
// tools that add or move meetings, how they show a meeting's moment, the clock time the model
// wrote and how long a meeting may be.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "platform/stores/event_kit.h"

namespace vimbry::calendar {

// English whatever the message's language.
inline constexpr std::string_view mayNotUseCalendar =
    "Orvessa may not use the calendar: System Settings, Privacy & Security, Calendars";

// Asks for full access to the events; a request that fails counts as refused.
bool calendarAllowed(platform::eventkit::EventStore& store);

// A meeting's weekday, day, month and clock time, in the order the locale ("he", "en") writes them.
platform::DateFormatter meetingMoment(const platform::Calendar& calendar, std::string_view locale);

struct ClockTime {
  int hour = 0;
  int minute = 0;
};

// The clock time the model wrote ("14:30", "9"): the first whole number is the hour, the
// second the minute (0 when there is none), the rest ignored. `unsaid` stands for a text that
// holds no whole number. Nothing when there is no time or it is out of the day's range.
std::optional<ClockTime> clockTime(std::string_view text, std::optional<ClockTime> unsaid = std::nullopt);

// The shortest meeting the tools add or send: one asked for shorter lasts this long.
inline constexpr long long fewestMinutes = 5;

// The length in seconds of a meeting of that many minutes; nothing when the seconds do not
// fit in 64 bits.
std::optional<std::int64_t> lengthInSeconds(long long minutes);

// Whether a calendar can store that moment: its files hold no year before 1 or after 3000 (a
// later end is written as no date at all), so from the first moment of year 1 to the last of
// 3000, in UTC.
bool storableMoment(double moment);

// When a meeting of that many minutes from `start` ends; nothing when its seconds do not fit in
// 64 bits or its end is no moment a calendar can store.
std::optional<double> meetingEnd(double start, long long minutes);

// The text an event is shown by: its title, or "(no title)" in the message's language.
std::string shownTitle(const platform::eventkit::Event& event);

}  // namespace vimbry::calendar
