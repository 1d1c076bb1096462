#pragma once
// The chat's tools that read the user's screen and browsers: every window's text, a screenshot,
// the open tabs and the browsers' history, with pages Orvessa kept as they were visited when the
// history gives nothing.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

inline constexpr std::size_t TABS_LISTED = 150;
inline constexpr int HISTORY_DAYS_MOST = 90;
inline constexpr std::size_t KEPT_PAGES_LISTED = 10;

void add_screen_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
