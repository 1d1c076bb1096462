#include "vimbry/tools/calendar/day_words.h"

#include <array>

namespace vimbry::calendar {

std::atomic<int> nextShown{usualNextShown};

std::string_view name(When when) {
  static constexpr std::array<std::string_view, 14> names{
      "next",   "today",    "tomorrow", "yesterday", "sunday",   "monday",   "tuesday",
      "wednesday", "thursday", "friday", "saturday", "thisWeek", "nextWeek", "nextMonth"};
  return names[static_cast<std::size_t>(when)];
}

}  // namespace vimbry::calendar
