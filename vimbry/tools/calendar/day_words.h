#pragma once
// The calendar's day words, shared by the calendar and reminder tools and by the checks the
// helper core runs before the model.
#include <atomic>
#include <string_view>

namespace vimbry::calendar {

// The days a calendar question can be about, in the order the model is offered them.
enum class When {
  next,
  today,
  tomorrow,
  yesterday,
  sunday,
  monday,
  tuesday,
  wednesday,
  thursday,
  friday,
  saturday,
  thisWeek,
  nextWeek,
  nextMonth,
};

// The day word as the model writes it and the logs show it: "next", "thisWeek"...
std::string_view name(When when);

// How many upcoming events the calendar lists for "next". The streamed chat puts it back to
// 5 before each message; the next-meeting check raises it for the meeting it looks for.
inline constexpr int usualNextShown = 5;
extern std::atomic<int> nextShown;

}  // namespace vimbry::calendar
