// "-- notes search" and "-- notes recent": the notes of the simulated Mac's Notes application,
// kept in sim_dir()/notes.json, {"notes": [{"id": "x-coredata://note/1", "name": "...",
// "text": "...", "created": <epoch seconds>, "modified": <epoch seconds>, "locked": false}]},
// in Notes' own order. A locked note is one protected by a password.
#include <cmath>
#include <cstdio>
#include <string>

#include "base/clock.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"

namespace osascript {
namespace {

constexpr std::size_t found_notes_at_most = 10;
constexpr std::size_t text_at_most = 1500;

base::Json notes_kept() {
  auto kept = platform::read_sim_object(platform::sim_dir() / "notes.json");
  auto notes = kept.find("notes");
  return notes != kept.end() && notes->is_array() ? *notes : base::Json::array();
}

}  // namespace

int notes_recent(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.Notes", "Notes")) return refused;
  if (script.args.empty()) return execution_error(script, "Can’t get item 1 of argv.", -1728);
  double back = 0;
  try {
    back = std::stod(script.args[0]);
  } catch (const std::exception&) {
    return execution_error(script, "Can’t make \"" + script.args[0] + "\" into type number.", -1700);
  }
  const double now = base::clock().time();
  std::string output;
  for (const auto& note : notes_kept()) {
    if (!note.is_object() || note.value("locked", false)) continue;
    const double modified = note.value("modified", 0.0);
    if (modified <= now - back) continue;
    output += note.value("id", std::string()) + "\t" + std::to_string(std::llround(now - modified)) + "\t" +
              note.value("name", std::string()) + "\t" + note.value("text", std::string()) + "\x1e";
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

int notes_search(const Script& script) {
  if (script.args.empty()) return execution_error(script, "Can’t get item 1 of {}.", -1728);
  const std::string& searched = script.args[0];
  std::string output;
  std::size_t found = 0;
  for (const auto& note : notes_kept()) {
    if (found == found_notes_at_most) break;
    if (!note.is_object()) continue;
    std::string name = note.value("name", std::string());
    std::string text = note.value("text", std::string());
    if (!searched.empty() && !contains(name, searched) && !contains(text, searched)) continue;
    ++found;
    double modified = note.value("modified", 0.0);
    text = note.value("locked", false) ? "(locked)" : base::text::grapheme_prefix(text, text_at_most);
    output += name + "\t" + date_text(modified) + "\t" + text + "\x1e";
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

}  // namespace osascript
