#include "agent/remote_tool.h"

#include <exception>

#include "agent/acting_rules.h"
#include "agent/json_text.h"
#include "base/log.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/actions.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

constexpr std::string_view CUT_NOTE = "\n(…cut: more results there)";

// A remote tool sends, buys or deletes as easily as the chat's own tools: one its server does
// not mark read-only asks unless the user allowed it always, and every time while either
// switch asks for that.
bool must_ask(const TurnContext& turn, const mcp::RunEntry& entry, const std::string& allowed_as) {
  if (entry.read_only) return false;
  return core::setting_on(turn.config, "mcp_ask") || ask_every_action(turn) ||
         !allowed_always(turn, MCP_ALLOWED, allowed_as);
}

// Kept in the action log; a failed run is not (the log leaves it out).
void keep(const std::string& name, const mcp::RunEntry& entry, const Json& arguments, const std::string& result) {
  try {
    memory::actions::log(name + " (" + entry.name + ")", arguments, result);
  } catch (const std::exception& e) {
    base::log::failed("Keeping the remote tool's run failed", e);
  }
}

ToolResult run(const TurnContext& turn, const std::string& name, const mcp::RunEntry& entry, const Json& arguments,
               const Status& status) {
  turn.state->with([](TurnFacts& facts) { facts.fetched = true; });
  const std::string allowed_as = entry.url + "#" + entry.name;
  if (must_ask(turn, entry, allowed_as)) {
    core::ConfirmRequest request;
    request.title = turn.say("Run " + entry.name + "?", "להריץ את " + entry.name + "?");
    request.details = json_text(arguments, 1);
    request.button = turn.say("Run", "הרץ");
    request.always = true;
    const core::ConfirmAnswer answer = ask(turn, request);
    if (!allowed(answer)) return std::string(DIDNT_ALLOW);
    if (said_always(answer)) keep_always(turn, MCP_ALLOWED, allowed_as);
  }
  if (status) status(turn.say("Running " + entry.name + "…", "מריץ " + entry.name + "…"));
  ToolResult result = mcp::call(entry.url, entry.name, arguments);
  if (turn.vendor == "apple" && text::length(result.text) > APPLE_MCP_ROOM) {
    result.text = text::slice(result.text, 0, static_cast<long>(APPLE_MCP_ROOM)) + std::string(CUT_NOTE);
  }
  if (!entry.read_only) keep(name, entry, arguments, result.text);
  return result;
}

}  // namespace

Handler remote_tool(std::shared_ptr<const TurnContext> turn, std::string name, mcp::RunEntry entry) {
  return [turn = std::move(turn), name = std::move(name), entry = std::move(entry)](const Json& arguments,
                                                                                    const Status& status) {
    return run(*turn, name, entry, arguments, status);
  };
}

}  // namespace agent
