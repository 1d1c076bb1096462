#include "agent/local_dates.h"

#include <charconv>

#include "base/wall_clock.h"

namespace agent {
namespace {

// Exactly `width` ASCII digits at `at`.
std::optional<int> digits(std::string_view written, std::size_t at, std::size_t width) {
  if (at + width > written.size()) return std::nullopt;
  int value = 0;
  const char* first = written.data() + at;
  for (std::size_t i = 0; i < width; ++i) {
    if (first[i] < '0' || first[i] > '9') return std::nullopt;
  }
  std::from_chars(first, first + width, value);
  return value;
}

}  // namespace

std::optional<core::Date> iso_day(std::string_view written) {
  if (written.size() != 10 || written[4] != '-' || written[7] != '-') return std::nullopt;
  const auto year = digits(written, 0, 4), month = digits(written, 5, 2), day = digits(written, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const core::Date date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                        std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  return date;
}

double day_start(core::Date day) {
  return base::from_wall_clock(base::wall_time(static_cast<int>(day.year()), static_cast<int>(unsigned(day.month())),
                                               static_cast<int>(unsigned(day.day()))));
}

std::optional<double> local_moment(std::string_view written) {
  if (written.size() != 16 && written.size() != 19) return std::nullopt;
  const std::optional<core::Date> day = iso_day(written.substr(0, 10));
  if (!day || written[10] != ' ' || written[13] != ':') return std::nullopt;
  const auto hour = digits(written, 11, 2), minute = digits(written, 14, 2);
  std::optional<int> second = 0;
  if (written.size() == 19) second = written[16] == ':' ? digits(written, 17, 2) : std::nullopt;
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return base::from_wall_clock(base::wall_time(static_cast<int>(day->year()), static_cast<int>(unsigned(day->month())),
                                               static_cast<int>(unsigned(day->day())), *hour, *minute, *second));
}

}  // namespace agent
