#pragma once
// The chat's tools over the user's scheduled tasks and goals: scheduling, changing, pausing,
// cancelling and listing tasks, starting goals and keeping their notes. Scheduling, changing
// and starting a goal ask every time; the rest do as told.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

void add_task_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
