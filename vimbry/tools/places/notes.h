#pragma once
// The user's Apple Notes, read through AppleScript; when Notes gives nothing, the pieces of
// notes that the main program's memory keeps, read-only, through the sqlite3 program.
#include <string>
#include <string_view>
#include <vector>

#include "vimbry/tools.h"
#include "vimbry/tools/places/search_arguments.h"

namespace vimbry::places {

inline constexpr std::string_view notesGuide = "A word in the note's title or text";

class SearchNotes : public ToolOf<SearchFor<notesGuide>> {
 public:
  // The Notes script. Its one argument is the search (possibly empty); it prints a record for
  // each of the first 10 notes found, "<name>\t<date>\t<text>" ended by the character 30.
  static const std::string_view script;

  // The memory's pieces of notes that hold a word of the search (3 characters or more),
  // newest first, at most 5, each "## <title>\n<text>"; empty when none or anything fails.
  static std::vector<std::string> kept(std::string_view search);

  std::string name() const override { return "searchNotes"; }
  std::string description() const override {
    return "The user's Apple Notes: the newest, or those with a word in their title or text; each with its date "
           "and text";
  }
  using ToolOf::call;
  std::string call(const SearchFor<notesGuide>& arguments) override;
};

}  // namespace vimbry::places
