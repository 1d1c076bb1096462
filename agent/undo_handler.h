#pragma once
// The chat's tool that takes back one logged action by its number, after asking: a calendar
// event the chat added is deleted in the helper, a scheduled task cancelled, a made document
// moved to the Trash, and a file batch or an exported file reversed only while what it left is
// unchanged.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

void add_undo_handler(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
