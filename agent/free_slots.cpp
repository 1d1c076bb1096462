#include "agent/free_slots.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

#include "agent/acting_rules.h"
#include "agent/calendar_events.h"
#include "base/clock.h"
#include "base/wall_clock.h"

namespace agent {
namespace {

using base::Json;
namespace chrono = std::chrono;

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
};

int number(std::string_view digits, std::string_view whole) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw std::invalid_argument("No time of day " + std::string(whole) + ": give it as HH:MM");
  }
  return value;
}

TimeOfDay time_of_day(std::string_view hhmm) {
  const std::size_t colon = hhmm.find(':');
  if (colon == std::string_view::npos) number("", hhmm);
  return {number(hhmm.substr(0, colon), hhmm), number(hhmm.substr(colon + 1), hhmm)};
}


std::vector<Slot> busy_times(const Json& events) {
  std::vector<Slot> busy;
  if (!events.is_array()) return busy;
  for (const Json& event : events) {
    if (!event.is_object() || event_flag(event, "free") || event_flag(event, "declined") || event_flag(event, "allDay")) continue;
    busy.emplace_back(event_number(event, "start"), event_number(event, "end"));
  }
  std::sort(busy.begin(), busy.end());
  return busy;
}

// Monday 0, as WEEKEND counts.
int weekday(chrono::sys_days day) { return static_cast<int>((chrono::weekday(day).c_encoding() + 6) % 7); }

double local(chrono::year_month_day day, TimeOfDay at) {
  return base::from_wall_clock(base::wall_time(static_cast<int>(day.year()), static_cast<int>(unsigned(day.month())),
                                               static_cast<int>(unsigned(day.day())), at.hour, at.minute));
}

}  // namespace

std::vector<Slot> free_slots(const Json& events, chrono::year_month_day first, int days, int minutes,
                             std::string_view earliest, std::string_view latest, std::optional<double> now) {
  const double from_now = now.value_or(base::clock().time());
  const TimeOfDay opens = time_of_day(earliest);
  const TimeOfDay closes = time_of_day(latest);
  const double least = minutes * 60.0;
  std::vector<Slot> busy = busy_times(events);
  std::vector<Slot> slots;
  for (int i = 0; i < days; ++i) {
    const chrono::sys_days day = chrono::sys_days(first) + chrono::days(i);
    if (std::find(WEEKEND.begin(), WEEKEND.end(), weekday(day)) != WEEKEND.end()) continue;
    double start = std::max(from_now, local(chrono::year_month_day(day), opens));
    const double end = local(chrono::year_month_day(day), closes);
    std::vector<Slot> walk = busy;
    walk.emplace_back(end, end);  // the day's close, so the gap before it counts too
    for (const auto& [busy_start, busy_end] : walk) {
      if (start >= end) break;
      if (busy_end <= start) continue;
      const double gap_end = std::min(busy_start, end);
      if (gap_end - start >= least) slots.emplace_back(start, gap_end);
      start = std::max(start, busy_end);
    }
  }
  return slots;
}

}  // namespace agent
