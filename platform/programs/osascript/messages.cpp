// "-- messages read" and "-- messages send": the simulated Mac's Messages, its chats and
// participants kept in sim_dir()/messages.json, {"chats": [{"id": "...", "name": "..."}],
// "participants": [{"id": "...", "name": "...", "handle": "..."}]}; what it sends is appended
// to sim_dir()/messages_sent.jsonl as {"kind", "id", "text", "picture"}.
#include <cstdio>
#include <string>

#include "base/files.h"
#include "base/json.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"

namespace osascript {
namespace {

constexpr std::string_view bundle_id = "com.apple.MobileSMS";

base::Json kept_list(const base::Json& kept, const char* key) {
  auto list = kept.find(key);
  return list != kept.end() && list->is_array() ? *list : base::Json::array();
}

std::string field(const base::Json& entry, const char* key) {
  return entry.is_object() ? entry.value(key, std::string()) : std::string();
}

}  // namespace

int messages_read(const Script& script) {
  if (int refused = refused_automation(script, bundle_id, "Messages")) return refused;
  auto kept = platform::read_sim_object(platform::sim_dir() / "messages.json");
  std::string output;
  for (const auto& chat : kept_list(kept, "chats")) {
    std::string id = field(chat, "id");
    // Only a group chat's name is asked for.
    std::string name = id.find(";+;") != std::string::npos ? field(chat, "name") : "";
    output += "chat\t" + id + "\t" + name + "\x1e";
  }
  for (const auto& person : kept_list(kept, "participants")) {
    output += "person\t" + field(person, "id") + "\t" + field(person, "name") + "\t" + field(person, "handle") + "\x1e";
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

int messages_send(const Script& script) {
  if (int refused = refused_automation(script, bundle_id, "Messages")) return refused;
  if (script.args.size() < 4) return execution_error(script, "Can’t get item 4 of argv.", -1728);
  const auto& [kind, id, text, picture] = std::tie(script.args[0], script.args[1], script.args[2], script.args[3]);
  auto kept = platform::read_sim_object(platform::sim_dir() / "messages.json");
  const char* list = kind == "chat" ? "chats" : "participants";
  bool known = false;
  for (const auto& entry : kept_list(kept, list)) known = known || field(entry, "id") == id;
  if (!known) {
    return execution_error(script, "Messages got an error: Can’t get " + std::string(kind == "chat" ? "chat" : "participant") +
                                       " id \"" + id + "\".", -1728);
  }
  if (!picture.empty() && !base::files::exists(picture)) {
    return execution_error(script, "Messages got an error: The file " + picture + " does not exist.", -43);
  }
  base::Json sent = {{"kind", kind}, {"id", id}, {"text", text}, {"picture", picture}};
  base::files::append(platform::sim_dir() / "messages_sent.jsonl", base::dump(sent, {.compact = true, .ensure_ascii = false}) + "\n");
  return 0;
}

}  // namespace osascript
