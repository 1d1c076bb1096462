#pragma once
// The turn's own tool handlers: tool name to the closure that runs it over the turn. Names
// not in the table run as one tool of the on-device helper.
#include <functional>
#include <memory>
#include <string>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

// A handler reads each argument with a default, returns text for the model (failures begin
// "Failed: ", refusals say the user did not allow it) and raises only Cancelled.
void add_local_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

// Makes one tool's handler over a turn.
using HandlerMaker = std::function<Handler(const std::shared_ptr<const TurnContext>& turn)>;
// Every later turn's table gets the tool, for handlers made outside this module; the same name
// again replaces the maker, and a registered name wins over the table's own.
void register_handler(const std::string& name, HandlerMaker make);
void unregister_handler(const std::string& name);

}  // namespace agent
