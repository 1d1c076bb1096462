#pragma once
// The chat's tools for the user's phone calls and Mail inbox: the calls of the last days, the
// newest mails numbered for this turn, and one action on mails by those numbers, asked first.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

inline constexpr int INBOX_MOST = 60;  // mails one triage reads

void add_mail_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
