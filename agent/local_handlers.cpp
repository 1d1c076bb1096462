#include "agent/local_handlers.h"

#include <map>
#include <mutex>

#include "agent/app_tools.h"
#include "agent/browser_tool.h"
#include "agent/calendar_handlers.h"
#include "agent/conversation_handlers.h"
#include "agent/day_handlers.h"
#include "agent/feed_handler.h"
#include "agent/mail_handlers.h"
#include "agent/memory_handlers.h"
#include "agent/page_tool.h"
#include "agent/screen_handlers.h"
#include "agent/task_handlers.h"
#include "agent/tool_arguments.h"
#include "agent/undo_handler.h"
#include "agent/workflow_tool.h"
#include "base/guarded.h"
#include "memory/actions.h"

namespace agent {
namespace {

using base::Json;

base::Guarded<std::map<std::string, HandlerMaker>>& registered() {
  static auto* makers = new base::Guarded<std::map<std::string, HandlerMaker>>();
  return *makers;
}

}  // namespace

void register_handler(const std::string& name, HandlerMaker make) {
  registered().with([&](auto& makers) { makers[name] = std::move(make); });
}

void unregister_handler(const std::string& name) {
  registered().with([&](auto& makers) { makers.erase(name); });
}

void add_local_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  // The cloud client's word that the vendor searched the web on its side.
  tools.add_handler("web_search", [turn](const Json&, const Status&) {
    turn->state->with([](TurnFacts& facts) { facts.fetched = true; });
    return ToolResult();
  });
  tools.add_handler("listMyActions", [](const Json& arguments, const Status&) {
    const long days = integer_arg(arguments, "days");
    return ToolResult(memory::actions::listed(days == 0 ? 7 : static_cast<int>(days)));
  });
  add_memory_handlers(tools, turn);
  add_mail_handlers(tools, turn);
  add_calendar_handlers(tools, turn);
  add_screen_handlers(tools, turn);
  add_feed_handlers(tools, turn);
  add_day_handlers(tools, turn);
  add_conversation_handlers(tools, turn);
  add_task_handlers(tools, turn);
  add_undo_handler(tools, turn);
  add_workflow_handlers(tools, turn);
  add_app_handlers(tools, turn);
  add_page_handlers(tools, turn);
  add_browser_handlers(tools, turn);
  for (const auto& [name, make] : registered().get()) tools.add_handler(name, make(turn));
}

}  // namespace agent
