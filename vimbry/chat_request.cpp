#include "vimbry/chat_request.h"

#include "base/json.h"
#include "platform/model/foundation_models.h"

namespace vimbry {

namespace {

using platform::fm::DecodingError;

const base::Json& required(const base::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) throw DecodingError::missing();
  return *it;
}

const base::Json* optional(const base::Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string string(const base::Json& value) {
  if (!value.is_string()) throw DecodingError::wrongFormat();
  return value.get<std::string>();
}

const base::Json& object(const base::Json& value) {
  if (!value.is_object()) throw DecodingError::wrongFormat();
  return value;
}

const base::Json& array(const base::Json& value) {
  if (!value.is_array()) throw DecodingError::wrongFormat();
  return value;
}

RemoteSpec remoteSpec(const base::Json& value) {
  const base::Json& tool_spec = object(value);
  RemoteSpec out{string(required(tool_spec, "name")), string(required(tool_spec, "description")),
                 string(required(tool_spec, "parameters")), std::nullopt};
  if (const base::Json* replaces = optional(tool_spec, "replaces")) out.replaces = string(*replaces);
  return out;
}

}  // namespace

Chat Chat::decode(std::string_view bytes) {
  auto parsed = base::try_parse_json(bytes);
  if (!parsed) throw DecodingError::wrongFormat();
  const base::Json& request = object(*parsed);
  Chat chat;
  chat.instructions = string(required(request, "instructions"));
  for (const auto& turn : array(required(request, "turns"))) {
    std::vector<std::string> texts;
    for (const auto& text : array(turn)) texts.push_back(string(text));
    chat.turns.push_back(std::move(texts));
  }
  chat.message = string(required(request, "message"));
  if (const base::Json* image = optional(request, "image")) chat.image = string(*image);
  if (const base::Json* remote = optional(request, "remote")) {
    for (const auto& tool_spec : array(*remote)) chat.remote.push_back(remoteSpec(tool_spec));
  }
  return chat;
}

std::string Chat::previousMessage() const {
  if (turns.empty() || turns.back().empty()) return "";
  return turns.back().front();
}

std::vector<std::string> Chat::earlierMessages() const {
  std::vector<std::string> messages;
  for (auto turn = turns.rbegin(); turn != turns.rend(); ++turn) {
    if (!turn->empty()) messages.push_back(turn->front());
  }
  return messages;
}

}  // namespace vimbry
