#pragma once
// The chat's automation browser tools: a Chrome of the program's own on a copy of a profile the
// user picks, driven over its DevTools connection by the chat's browser session, which asks its
// own questions. A screenshot goes to a cloud model as a picture; the on-device model gets a
// description of it instead. What was done is kept in the action log.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace memory {
class Pool;
}

namespace agent {

// The eleven browser… tools.
void add_browser_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

namespace detail {

// The browser pool the tools use: nullptr for the application's own.
void _use_pool(memory::Pool* pool);

}  // namespace detail
}  // namespace agent
