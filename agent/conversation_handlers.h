#pragma once
// The chat's tools that serve the conversation itself: a question with buttons, cards under the
// answer, the model's own plan, a sandboxed script, a document file and the user's skills.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

inline constexpr std::size_t MOST_CHOICES = 12;  // buttons one question shows

void add_conversation_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
