#pragma once
// The chat's calendar tools: free time for a meeting, a mailed invitation that a second send
// with the same title moves, and directions for cloud models, which get a travel mode only
// when the user gave one.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"
#include "base/regex.h"

namespace agent {

inline constexpr int FREE_DAYS_MOST = 14;    // days one free-time search reads
inline constexpr std::size_t SLOTS_SHOWN = 20;
inline constexpr std::size_t INVITES_KEPT = 50;  // titles whose invitation identity is kept

// A way of travelling named in English or Hebrew, any case.
const base::Regex& TRAVEL_MODE();

void add_calendar_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
