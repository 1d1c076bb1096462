#pragma once
// Reading and writing the values of iCalendar properties the stores use, with times as epoch
// seconds: UTC and zoned times by libical, floating times and dates in the current calendar.
#include <libical/ical.h>

#include <optional>
#include <string>

#include "platform/stores/calendar.h"

namespace platform::ics {

// The text of the component's first property of the kind; none when it has none.
std::optional<std::string> text_of(icalcomponent* component, icalproperty_kind kind);
// The X- property's value by its name; none when absent.
std::optional<std::string> x_text_of(icalcomponent* component, const char* name);
// Replaces every property of the kind with the one made (none removes them all).
void replace(icalcomponent* component, icalproperty_kind kind, icalproperty* made);
void replace_x(icalcomponent* component, const char* name, const std::optional<std::string>& value);

// The moment a time stands for; a date is its local midnight.
double epoch_of(const icaltimetype& time, const Calendar& local);
icaltimetype utc_time(double epoch);
icaltimetype local_date(double epoch, const Calendar& local);

}  // namespace platform::ics
