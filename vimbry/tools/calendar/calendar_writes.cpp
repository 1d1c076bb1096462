#include "vimbry/tools/calendar/calendar_writes.h"

#include <limits>
#include <vector>

#include "vimbry/tool_text.h"
#include "vimbry/tools/clock_numbers.h"

namespace vimbry::calendar {

bool calendarAllowed(platform::eventkit::EventStore& store) {
  try {
    return store.requestFullAccessToEvents();
  } catch (const std::exception&) {
    return false;
  }
}

platform::DateFormatter meetingMoment(const platform::Calendar& calendar, std::string_view locale) {
  return platform::DateFormatter::from_template("EEEEdMMMHHmm", locale, calendar);
}

std::optional<ClockTime> clockTime(std::string_view text, std::optional<ClockTime> unsaid) {
  const std::vector<long long> numbers = tools::clockNumbers(text);
  if (numbers.empty()) return unsaid;
  const long long hour = numbers[0];
  const long long minute = numbers.size() > 1 ? numbers[1] : 0;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return ClockTime{static_cast<int>(hour), static_cast<int>(minute)};
}

std::optional<std::int64_t> lengthInSeconds(long long minutes) {
  constexpr long long perMinute = 60;
  if (minutes > std::numeric_limits<std::int64_t>::max() / perMinute ||
      minutes < std::numeric_limits<std::int64_t>::min() / perMinute) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(minutes) * perMinute;
}

bool storableMoment(double moment) {
  constexpr double firstMoment = -62135596800;  // 0001-01-01T00:00:00Z
  constexpr double lastMoment = 32535215999;    // 3000-12-31T23:59:59Z
  return moment >= firstMoment && moment <= lastMoment;
}

std::optional<double> meetingEnd(double start, long long minutes) {
  const auto length = lengthInSeconds(minutes);
  if (!length) return std::nullopt;
  const double end = start + static_cast<double>(*length);
  if (!storableMoment(end)) return std::nullopt;
  return end;
}

std::string shownTitle(const platform::eventkit::Event& event) {
  return event.title.empty() ? say("(no title)", "(ללא כותרת)") : event.title;
}

}  // namespace vimbry::calendar
