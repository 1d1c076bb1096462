#include "vimbry/tools/tool_table.h"

#include <map>
#include <stdexcept>
#include <string>

#include "vimbry/message_reset.h"

namespace vimbry::tools {
namespace {

template <std::size_t N>
Tools inOrder(const std::array<std::string_view, N>& order, std::map<std::string, std::shared_ptr<Tool>, std::less<>>& made) {
  Tools tools;
  for (std::string_view name : order) {
    auto it = made.find(name);
    if (it == made.end()) continue;
    tools.push_back(it->second);
    made.erase(it);
  }
  return tools;
}

}  // namespace

void makeTools(const std::vector<ToolModule>& modules) {
  std::map<std::string, std::shared_ptr<Tool>, std::less<>> made;
  for (const ToolModule& module : modules) {
    for (auto& tool : module.make()) {
      std::string name = tool->name();
      if (!made.emplace(name, std::move(tool)).second) {
        throw std::logic_error("tool " + name + " of " + std::string(module.name) + " is made twice");
      }
    }
  }
  Tools listed = inOrder(listedOrder, made);
  Tools hidden = inOrder(hiddenOrder, made);
  if (!made.empty()) {
    throw std::logic_error("tool " + made.begin()->first + " is in no tool list");
  }
  for (const ToolModule& module : modules) {
    if (module.eachMessage) onEachMessage(module.eachMessage);
  }
  setTools(std::move(listed), std::move(hidden));
}

}  // namespace vimbry::tools
