#include "vimbry/tools/places/notes.h"

#include <cstdlib>

#include "base/files.h"
#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {
namespace {

constexpr char recordEnd = '\x1e';

std::string memoryDatabase() {
  const char* path = std::getenv("KELBRIN_MEMORY_DB");
  if (path != nullptr && *path != '\0') return path;
  return base::files::home().string() + "/.kelbrin_memory/messages.db";
}

// Each record of the script's output as "## <name> (<date>)\n<text>"; a record that is not
// exactly a name, a date and a text is left out.
std::vector<std::string> notesIn(std::string_view output) {
  std::vector<std::string> notes;
  for (const std::string& record : base::text::split(output, std::string(1, recordEnd))) {
    if (record.empty()) continue;
    std::size_t first = record.find('\t');
    if (first == std::string::npos) continue;
    std::size_t second = record.find('\t', first + 1);
    if (second == std::string::npos) continue;
    notes.push_back("## " + record.substr(0, first) + " (" + record.substr(first + 1, second - first - 1) + ")\n" +
                    base::text::strip_chars(record.substr(second + 1), " \t\r\n"));
  }
  return notes;
}

}  // namespace

// The first line names the script for the simulated Mac's osascript.
const std::string_view SearchNotes::script = R"script(-- notes search
on run argv
	set searched to item 1 of argv
	set output to ""
	tell application "Notes"
		if searched is "" then
			set found to every note
		else
			set found to every note whose name contains searched or plaintext contains searched
		end if
		set counted to 0
		repeat with found_note in found
			set counted to counted + 1
			if counted > 10 then exit repeat
			if password protected of found_note then
				set note_text to "(locked)"
			else
				set note_text to plaintext of found_note
				if (count of note_text) > 1500 then set note_text to text 1 thru 1500 of note_text
			end if
			set output to output & name of found_note & tab & ((modification date of found_note) as text) & tab & note_text & (ASCII character 30)
		end repeat
	end tell
	return output
end run)script";

std::vector<std::string> SearchNotes::kept(std::string_view search) {
  std::vector<std::string> conditions;
  for (const std::string& word : base::text::split(search, " ")) {
    if (base::text::grapheme_count(word) < 3) continue;
    // Doubled quotes keep the word inside its SQL literal, so the query keeps its shape; the
    // escaped % and _ are the word's own characters, not LIKE's wildcards.
    std::string literal = base::text::replace_all(word, "\\", "\\\\");
    literal = base::text::replace_all(literal, "%", "\\%");
    literal = base::text::replace_all(literal, "_", "\\_");
    literal = base::text::replace_all(literal, "'", "''");
    conditions.push_back("(channel || ' ' || text) LIKE '%" + literal + "%' ESCAPE '\\'");
  }
  std::string database = memoryDatabase();
  if (conditions.empty() || !base::files::exists(database)) return {};
  std::string query = "SELECT channel, text FROM messages WHERE app = 'Notes' AND (" +
                      base::text::join(conditions, " OR ") + ") ORDER BY ts DESC LIMIT 5";
  // The memory writes while this reads: a read that finds the file locked waits for the write
  // as the memory's own connections do, rather than failing at once.
  Ran ran = run("/usr/bin/sqlite3", {"-readonly", "-cmd", ".timeout 5000", "-separator", "\t", database, query});
  if (!ran.ok) return {};
  std::vector<std::string> pieces;
  for (const std::string& line : base::text::split(ran.said, "\n")) {
    std::size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos || tab + 1 == line.size()) continue;
    pieces.push_back("## " + line.substr(0, tab) + "\n" + line.substr(tab + 1));
  }
  return pieces;
}

std::string SearchNotes::call(const SearchFor<notesGuide>& arguments) {
  doing("Reading your notes…", "קורא את הפתקים שלך…");
  fetched = true;
  Ran ran = osascript(script, {arguments.trimmed()});
  if (!ran.ok) return "Failed to read Notes: " + ran.said;
  std::vector<std::string> notes = notesIn(ran.said);
  if (!notes.empty()) return base::text::join(notes, "\n\n");
  std::vector<std::string> pieces = kept(arguments.search.value_or(""));
  if (!pieces.empty()) return "Not in Notes now; kept by Orvessa:\n" + base::text::join(pieces, "\n");
  return say("No notes like that.", "לא נמצאו פתקים כאלה.");
}

}  // namespace vimbry::places
