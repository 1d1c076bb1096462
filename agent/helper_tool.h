#pragma once
// One tool of the on-device helper run for a chat turn: with the turn's message as context,
// its confirmation, and what the run finds joining the turn's state.
#include <string>

#include "agent/tool_types.h"
#include "agent/turn_context.h"
#include "base/json.h"

namespace agent {

// The tool's result text, "Failed: ..." when the run fails.
std::string helper_tool(const TurnContext& turn, const std::string& name, const base::Json& arguments,
                        const Status& status);

}  // namespace agent
