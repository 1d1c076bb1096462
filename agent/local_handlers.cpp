#include "agent/local_handlers.h"

#include <map>
#include <mutex>

#include "base/guarded.h"
#include "memory/actions.h"

namespace agent {
namespace {

using base::Json;

long integer_arg(const Json& arguments, const char* key) {
  const auto found = arguments.is_object() ? arguments.find(key) : arguments.end();
  if (found == arguments.end()) return 0;
  if (found->is_number()) return found->get<long>();
  if (found->is_string()) {
    try {
      return std::stol(found->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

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
  for (const auto& [name, make] : registered().get()) tools.add_handler(name, make(turn));
}

}  // namespace agent
