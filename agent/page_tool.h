#pragma once
// The chat's tools for the user's own browser, Chrome or Safari, where the user is signed in:
// opening a page in a tab of its own, reading a tab's text and numbered controls, and acting on
// one control. Each chat keeps its tab, the names of the controls last read and the page's
// address for the life of the process, so a chat opened again goes on with the same tab.
#include <memory>
#include <string>
#include <string_view>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"
#include "base/json.h"

namespace agent {

// Whether a page action must ask first: never for typing; otherwise when the control's label
// or the text sends, pays or deletes, when every action asks, or when the site is not among
// the sites allowed always.
bool page_asks(std::string_view action, std::string_view label, std::string_view text, std::string_view site,
               const base::Json& config);

// pageOpen, pageRead and pageAct.
void add_page_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

}  // namespace agent
