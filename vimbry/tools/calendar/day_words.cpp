#include "vimbry/tools/calendar/day_words.h"

#include <array>
#include <string>
#include <vector>

namespace vimbry::calendar {

namespace {

constexpr std::array<std::string_view, 14> names{
    "next",      "today",    "tomorrow", "yesterday", "sunday",   "monday",   "tuesday",
    "wednesday", "thursday", "friday",   "saturday",  "thisWeek", "nextWeek", "nextMonth"};

}  // namespace

std::atomic<int> nextShown{usualNextShown};

std::string_view name(When when) { return names[static_cast<std::size_t>(when)]; }

std::optional<When> whenNamed(std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<When>(i);
  }
  return std::nullopt;
}

platform::fm::Schema whenChoice() {
  return platform::fm::Schema::choice("When", std::vector<std::string>(names.begin(), names.end()));
}

}  // namespace vimbry::calendar
