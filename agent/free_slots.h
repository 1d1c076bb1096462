#pragma once
// Free time in the user's calendar: the gaps long enough for a meeting between a day's
// earliest and latest times, over a run of days, the weekend left out.
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace agent {

using Slot = std::pair<double, double>;  // start and end, epoch seconds

// The free gaps of at least `minutes` on the local dates `first` .. `first` + `days` - 1 but
// Fridays and Saturdays, each between `earliest` and `latest` ("H:MM" or "HH:MM") and not
// before `now` (the current time when not given), in time order. `events` is a JSON array of
// calendar events {start, end, free, declined, allDay}; only those that are not free, not
// declined and not all-day are busy. Throws std::invalid_argument for a time of day it cannot
// read.
std::vector<Slot> free_slots(const base::Json& events, std::chrono::year_month_day first, int days, int minutes,
                             std::string_view earliest, std::string_view latest,
                             std::optional<double> now = std::nullopt);

}  // namespace agent
