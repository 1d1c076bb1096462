#pragma once
// What a message asks of the calendar: the next meeting (or one after it), or a day's events.
// Read from the user's own words before the model runs; neither ever fails.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimbry/tools/calendar/day_words.h"

namespace vimbry::calendar {

// How many meetings ahead the message asks for (1 for the next one), following "and then?"
// style follow-ups back through the earlier messages, newest first.
std::optional<int> meetingAsked(std::string_view text, const std::vector<std::string>& earlier);

// The day a calendar question is about. A message without calendar words still counts when
// the previous one had them and the message brings in no tool but the calendar.
std::optional<When> dayAsked(std::string_view text, std::string_view previous);

}  // namespace vimbry::calendar
