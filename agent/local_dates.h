#pragma once
// Dates and times a model writes in its tool arguments, read as the user's local time.
#include <optional>
#include <string_view>

#include "core/date_phrases.h"

namespace agent {

// "YYYY-MM-DD" as a real date; nothing for any other text.
std::optional<core::Date> iso_day(std::string_view written);
// Local midnight at the start of the date, epoch seconds.
double day_start(core::Date day);
// "YYYY-MM-DD HH:MM", seconds optional, as local time in epoch seconds; nothing unless it
// reads whole.
std::optional<double> local_moment(std::string_view written);

}  // namespace agent
