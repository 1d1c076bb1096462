#pragma once
// The chat's tools over what Orvessa keeps of the user's life: the message memory, the facts
// about the user, promises and open chats, one person's traces, kept notifications, earlier
// chats and the read-later list. Each returns plain text for the model.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

void add_memory_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
