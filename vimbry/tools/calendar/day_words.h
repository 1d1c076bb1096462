#pragma once
// The calendar's day words, shared by the calendar and reminder tools and by the checks the
// helper core runs before the model.
#include <atomic>
#include <optional>
#include <string_view>

#include "platform/model/foundation_models.h"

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
// The day word a name stands for; nothing for a name that is none.
std::optional<When> whenNamed(std::string_view name);
// The choice "When" of the fourteen names, in order: a value outside it fails the decoding of
// the arguments with "Unexpected rawValue \"<value>\" for When".
platform::fm::Schema whenChoice();

// The guides of the day fields the model fills, one per tool that has one.
inline constexpr std::string_view eventsWhenGuide =
    "Which days; next: the coming ones, from now, for the next meeting. In Hebrew: ראשון sunday, שני monday, "
    "שלישי tuesday, רביעי wednesday, חמישי thursday, שישי friday, שבת saturday";
inline constexpr std::string_view changeDayGuide =
    "The day it is on now, if said. In Hebrew: ראשון sunday, שני monday, שלישי tuesday, רביעי wednesday, "
    "חמישי thursday, שישי friday, שבת saturday";
inline constexpr std::string_view changeNewDayGuide = "To move it: the new day, if it changes";
inline constexpr std::string_view createDayGuide =
    "The day. In Hebrew: ראשון sunday, שני monday, שלישי tuesday, רביעי wednesday, חמישי thursday, שישי "
    "friday, שבת saturday";
inline constexpr std::string_view reminderDayGuide =
    "The day it is due. In Hebrew: ראשון sunday, שני monday, שלישי tuesday, רביעי wednesday, חמישי "
    "thursday, שישי friday, שבת saturday";

// How many upcoming events the calendar lists for "next". The streamed chat puts it back to
// 5 before each message; the next-meeting check raises it for the meeting it looks for.
inline constexpr int usualNextShown = 5;
extern std::atomic<int> nextShown;

}  // namespace vimbry::calendar
