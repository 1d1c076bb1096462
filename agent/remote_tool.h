#pragma once
// The handler of every tool of the user's remote tool servers: a tool its server does not mark
// read-only asks first (when the settings ask for it), runs, and is kept in the action log; a
// long result is cut for the on-device model.
#include <memory>
#include <string>

#include "agent/mcp.h"
#include "agent/tool_offer.h"
#include "agent/tool_topics.h"
#include "agent/turn_context.h"

namespace agent {

// The handler of the remote tool offered as `name` (the server's slug, "__" and its own name).
Handler remote_tool(std::shared_ptr<const TurnContext> turn, std::string name, mcp::RunEntry entry);

}  // namespace agent
