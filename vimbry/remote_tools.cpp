#include "vimbry/remote_tools.h"

#include <algorithm>

#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

std::string descriptionOf(const base::Json& node) {
  return node.contains("description") && node["description"].is_string()
             ? node["description"].get<std::string>()
             : std::string();
}

std::string typeWord(const base::Json& node) {
  if (!node.contains("type")) return "";
  const base::Json& type = node["type"];
  if (type.is_string()) return type.get<std::string>();
  if (type.is_array()) {
    for (const auto& entry : type) {
      if (entry.is_string() && entry.get<std::string>() != "null") return entry.get<std::string>();
    }
  }
  return "";
}

std::vector<std::string> stringList(const base::Json& node, const char* key) {
  std::vector<std::string> out;
  if (!node.contains(key) || !node[key].is_array()) return out;
  for (const auto& entry : node[key]) {
    if (!entry.is_string()) return {};
    out.push_back(entry.get<std::string>());
  }
  return out;
}

fm::Schema converted(const base::Json& node, const std::string& name, int depth) {
  if (depth > maximumSchemaDepth || !node.is_object()) return fm::Schema::string();
  std::string type = typeWord(node);
  if (type == "object") {
    std::vector<std::string> required = stringList(node, "required");
    std::vector<std::pair<std::string, const base::Json*>> entries;
    if (node.contains("properties") && node["properties"].is_object()) {
      for (const auto& [key, value] : node["properties"].items()) entries.emplace_back(key, &value);
    }
    // Byte order of UTF-8 is code-point order.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fm::Schema::Property> properties;
    for (const auto& [key, value] : entries) {
      bool optional = std::find(required.begin(), required.end(), key) == required.end();
      properties.push_back(fm::Schema::property(key, descriptionOf(*value),
                                                converted(*value, name + "_" + key, depth + 1),
                                                optional));
    }
    return fm::Schema::object(name, std::move(properties), descriptionOf(node));
  }
  if (type == "array") {
    const base::Json empty = base::Json::object();
    const base::Json& items =
        node.contains("items") && node["items"].is_object() ? node["items"] : empty;
    return fm::Schema::array(converted(items, name + "_item", depth + 1));
  }
  if (type == "integer") return fm::Schema::integer();
  if (type == "number") return fm::Schema::number();
  if (type == "boolean") return fm::Schema::boolean();
  std::vector<std::string> choices = stringList(node, "enum");
  if (!choices.empty()) return fm::Schema::choice(name, std::move(choices), descriptionOf(node));
  return fm::Schema::string();
}

fm::GenerationSchema schemaFrom(const RemoteSpec& tool_spec) {
  base::Json schema = base::Json::object();
  auto parsed = json(tool_spec.parameters);
  if (parsed && parsed->is_object()) schema = std::move(*parsed);
  return fm::GenerationSchema(dynamicSchema(schema, tool_spec.name), {});
}

constexpr std::string_view noAnswer = "Failed: Orvessa didn't answer";

}  // namespace

fm::Schema dynamicSchema(const base::Json& node, const std::string& name) {
  return converted(node, name, 1);
}

RemoteTool::RemoteTool(const RemoteSpec& tool_spec)
    : name_(tool_spec.name),
      description_(base::text::grapheme_prefix(tool_spec.description, 300)),
      parameters_(schemaFrom(tool_spec)) {}

std::string RemoteTool::call(const fm::GeneratedContent& arguments) {
  fetched = true;
  base::Json request = {{"remote", {{"name", name_}, {"arguments", arguments.jsonString()}}}};
  std::optional<std::string> line = exchange(request);
  if (!line) return std::string(noAnswer);
  auto answer = base::try_parse_json(*line);
  if (!answer || !answer->is_string()) return std::string(noAnswer);
  return answer->get<std::string>();
}

}  // namespace vimbry
