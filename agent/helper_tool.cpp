#include "agent/helper_tool.h"

#include "agent/apple_helper.h"

namespace agent {

std::string helper_tool(const TurnContext& turn, const std::string& name, const base::Json& arguments,
                        const Status& status) {
  ToolRunState run;
  run.fetched = turn.state->with([](const TurnFacts& facts) { return facts.fetched; });
  std::string result = _apple_tool(name, arguments, turn.message, status, turn.confirm, run);
  turn.state->with([&](TurnFacts& facts) {
    facts.fetched = facts.fetched || run.fetched;
    facts.pictures.insert(facts.pictures.end(), run.pictures.begin(), run.pictures.end());
  });
  return result;
}

}  // namespace agent
