#pragma once
// Foundation's date formatter (NSDateFormatter) in the zone and calendar of a Calendar: a
// localized template, the locale's date and time styles, or a fixed pattern.
#include <string>
#include <string_view>

#include "platform/calendar.h"

namespace platform {

enum class DateStyle { none, short_style, medium, long_style, full };

// The template's fields ("EEEEdMMM", "EEEdMMMHHmm") in the order and form the locale ("en",
// "he") writes them, as setLocalizedDateFormatFromTemplate: does.
std::string format_template(double time, std::string_view skeleton, std::string_view locale,
                            const Calendar& calendar);

// The locale's date style and time style, either may be none. The abbreviated date of
// Foundation's format styles is the medium style ("Dec 17, 2026"), its shortened time the short.
std::string format_styles(double time, DateStyle date, DateStyle time_style, std::string_view locale,
                          const Calendar& calendar);

// A fixed pattern ("HH:mm"), read in the POSIX locale so the locale changes nothing.
std::string format_fixed(double time, std::string_view pattern, const Calendar& calendar);

}  // namespace platform
