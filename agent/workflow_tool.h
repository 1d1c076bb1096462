#pragma once
// The chat's file, Mail and Notes tools, run only in an attended chat: listing and reading
// files, reviewed file batches, and the declared operations on Mail, Notes, opening and
// exporting documents. Every refusal or failure reaches the model as a "blocked" object.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

void add_workflow_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
