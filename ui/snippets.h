#pragma once
// The user's snippets (~/.kelbrin_clipboard/details.json, with its backup and the pictures of
// details/), the triggers that expand them as the user types, and the two seedings made once at
// start: the emoticon snippets and the built-in tone commands.
//
// The file is read afresh at every call, from the key listener's thread as from the main one;
// it is replaced through a temporary and a rename, so a reader never sees half of it.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "core/backend_types.h"

namespace ui {

struct Emoticon {
  std::string_view name, trigger, text;
};

// Snippets offered when no snippets file reads: named details still to fill in.
extern const std::array<std::string_view, 25> DEFAULT_DETAILS;
// Emoticon snippets, also the clipboard window's faces.
extern const std::array<Emoticon, 29> EMOTICONS;

std::filesystem::path DETAILS_FILES();

// The rows of a file of the store folder, or nothing when it does not read (one that is there
// but broken is set aside, its pictures kept).
std::optional<base::Json> _read_details(const std::string& file_name);
// details.json, else its backup, else the DEFAULT_DETAILS rows with empty texts.
base::Json _load_details();
// Writes the rows as details.json, keeping the file it replaces as details.json.bak when that
// held a value, and deletes the pictures of details/ that neither names. Throws
// std::system_error when the file cannot be written; the old one stays.
void _save_details(const base::Json& rows);
// A copy of the picture or PDF in details/ under its content name; the name. Throws
// std::system_error.
std::string _add_detail_file(const std::filesystem::path& source);

// Trigger (trimmed) to the text it expands to; a later row wins, picture rows never expand.
core::TextMap snippet_triggers();

// Once ever (the settings remember it): every emoticon whose trigger no snippet has yet.
void _add_emoticons();
// Each built-in tone command not added before becomes one of the user's commands, unless a
// command of that name is there already.
void _add_tones();

}  // namespace ui
