#pragma once
// The chat's tools for other applications: reading one application's window (its numbered
// controls) and acting on one control, in the background, through the chat's own app-control
// binding, or the back end's older operations where it has no binding to give. What the turn
// saw last words the questions; an application the user allowed once in a turn is not asked
// about again in that turn, unless the action sends, pays or deletes.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"
#include "base/regex.h"

namespace agent {

// A line that shows money, matched case-insensitively: a currency sign before a digit, a number
// before a currency sign, the shekel abbreviation or NIS, USD or EUR, the words of a total or a
// price, or their Hebrew.
const base::Regex& PRICE_LINE();

// seeApp, appWindows, selectAppWindow and useApp.
void add_app_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
