// "-- notes search": the notes of the simulated Mac's Notes application, kept in
// sim_dir()/notes.json, {"notes": [{"name": "...", "text": "...", "modified": <epoch seconds>,
// "locked": false}]}, in Notes' own order.
#include <cstdio>
#include <string>

#include "base/clock.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/sim_dir.h"

namespace osascript {
namespace {

constexpr std::size_t found_at_most = 10;
constexpr std::size_t text_at_most = 1500;

}  // namespace

int notes_search(const Script& script) {
  if (script.args.empty()) return execution_error(script, "Can’t get item 1 of {}.", -1728);
  const std::string& searched = script.args[0];
  auto kept = platform::read_sim_object(platform::sim_dir() / "notes.json");
  auto notes = kept.find("notes");
  std::string output;
  std::size_t found = 0;
  if (notes != kept.end() && notes->is_array()) {
    for (const auto& note : *notes) {
      if (found == found_at_most) break;
      if (!note.is_object()) continue;
      std::string name = note.value("name", std::string());
      std::string text = note.value("text", std::string());
      if (!searched.empty() && !contains(name, searched) && !contains(text, searched)) continue;
      ++found;
      double modified = note.value("modified", 0.0);
      text = note.value("locked", false) ? "(locked)" : base::text::grapheme_prefix(text, text_at_most);
      output += name + "\t" + base::format_local(modified, "%A, %d %B %Y at %H:%M:%S") + "\t" + text + "\x1e";
    }
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

}  // namespace osascript
