#pragma once
// The chat's tools that look back at the user's time: the log of one day, the hours per app and
// in meetings, and the last minutes of the meeting being recorded.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

inline constexpr int TIME_DAYS_MOST = 60;
inline constexpr long MINUTE_OF_SPEECH = 900;  // characters heard in a minute

void add_day_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
