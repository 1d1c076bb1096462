#include "vimbry/tools.h"

#include <exception>

#include "vimbry/input.h"
#include "vimbry/output.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

Tools& listed() {
  static Tools tools;
  return tools;
}

Tools& hidden() {
  static Tools tools;
  return tools;
}

struct ToolRequest {
  std::string name;
  std::string arguments;
  std::string message;
  bool hebrew = false;
  bool fetched = false;
};

// All five keys are required, each of its own type; other keys are ignored.
std::optional<ToolRequest> toolRequest(std::string_view line) {
  auto value = base::try_parse_json(line);
  if (!value || !value->is_object()) return std::nullopt;
  const base::Json& v = *value;
  auto stringAt = [&](const char* key) { return v.contains(key) && v[key].is_string(); };
  auto flagAt = [&](const char* key) { return v.contains(key) && v[key].is_boolean(); };
  if (!stringAt("name") || !stringAt("arguments") || !stringAt("message") || !flagAt("hebrew") ||
      !flagAt("fetched")) {
    return std::nullopt;
  }
  return ToolRequest{v["name"], v["arguments"], v["message"], v["hebrew"], v["fetched"]};
}

}  // namespace

void setTools(Tools all, Tools hiddenOnes) {
  listed() = std::move(all);
  hidden() = std::move(hiddenOnes);
}

const Tools& allTools() { return listed(); }
const Tools& hiddenTools() { return hidden(); }

std::shared_ptr<Tool> toolNamed(std::string_view name) {
  for (const Tools* tools : {&listed(), &hidden()}) {
    for (const auto& tool : *tools) {
      if (tool->name() == name) return tool;
    }
  }
  return nullptr;
}

void writeToolList() {
  base::Json list = base::Json::array();
  for (const auto& tool : allTools()) {
    base::Json parameters = base::Json::object();
    try {
      parameters = tool->parameters().jsonSchema();
    } catch (const std::exception&) {
      // listed all the same, without its schema
    }
    list.push_back(
        {{"name", tool->name()}, {"description", tool->description()}, {"parameters", parameters}});
  }
  writeOut(serialized(list));
}

void runOneTool() {
  auto request = toolRequest(readLine().value_or(""));
  if (!request) fail("Bad --tool call", 1);
  inHebrew = request->hebrew;
  fetched = request->fetched;
  userMessage.set(request->message);

  std::string result;
  if (auto tool = toolNamed(request->name)) {
    result = told([&] { return tool->call(fm::GeneratedContent::fromJSON(request->arguments)); });
  } else {
    result = "No tool named " + request->name + ".";
  }
  writeLine({{"result", result}, {"fetched", fetched.load()}, {"pictures", pictures.get()}});
}

}  // namespace vimbry
