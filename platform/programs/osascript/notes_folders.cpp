// "-- notes folders" and "-- notes create": the simulated Mac's Notes folders and the notes made
// in them, kept in sim_dir()/notes.json beside the notes Notes searches (notes.cpp):
//   {"folders": [{"id": "x-coredata://F1", "account": "iCloud", "name": "Notes"}],
//    "notes": [{"id", "folder", "name", "text", "body", "modified", "locked"}]}
// A new note's name is its first line and its text the plain text of its HTML, as Notes makes
// them.
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/kit/html_reader.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"

namespace osascript {
namespace {

using base::Json;

std::filesystem::path notes_file() { return platform::sim_dir() / "notes.json"; }

Json folders_of(const Json& state) {
  auto it = state.find("folders");
  return it != state.end() && it->is_array() ? *it : Json::array();
}

// The plain text Notes keeps of a body: paragraphs and line breaks as line feeds.
std::string plain_text(const std::string& html) {
  std::string text = base::text::replace_all(platform::html::read(html).string(), "\u2028", "\n");
  return base::text::rstrip(text);
}

}  // namespace

int notes_folders(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.Notes", "Notes")) return refused;
  Json ids = Json::array(), names = Json::array();
  for (const auto& folder : folders_of(platform::read_sim_object(notes_file()))) {
    if (!folder.is_object()) continue;
    ids.push_back(folder.value("id", std::string()));
    names.push_back(folder.value("account", std::string()) + " / " + folder.value("name", std::string()));
  }
  return print_result({{"ids", ids}, {"names", names}});
}

int notes_create(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.Notes", "Notes")) return refused;
  if (script.args.size() < 2) return execution_error(script, "Can’t get item 2 of argv.", -1728);
  const std::string& folder_id = script.args[0];
  Json state = platform::read_sim_object(notes_file());
  int matches = 0;
  for (const auto& folder : folders_of(state))
    if (folder.is_object() && folder.value("id", std::string()) == folder_id) ++matches;
  if (matches != 1) return execution_error(script, "The selected Notes folder is missing or ambiguous.", -2700);

  const std::string text = plain_text(script.args[1]);
  const std::string name = base::text::split(text + "\n", "\n").front();
  if (!state.contains("notes") || !state["notes"].is_array()) state["notes"] = Json::array();
  const std::string id = "x-coredata://note/" + std::to_string(state["notes"].size() + 1);
  state["notes"].push_back({{"id", id},
                            {"folder", folder_id},
                            {"name", name},
                            {"text", text},
                            {"body", script.args[1]},
                            {"modified", base::clock().time()},
                            {"locked", false}});
  base::files::write_atomic(notes_file(), base::dump(state, {.ensure_ascii = false}));
  return print_result({{"id", id}, {"name", name}, {"text", text}, {"folder", folder_id}});
}

}  // namespace osascript
