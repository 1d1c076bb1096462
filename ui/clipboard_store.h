#pragma once
// The clipboard history on disk and in memory: ~/.kelbrin_clipboard/history.json (pinned clips
// and recent copies) and the pictures and styled forms its entries name in images/. The
// history file is also read by the helper program, so its shape is fixed: an object with the
// arrays "pinned" and "history" of entries {"text", "rich"?} or {"image", "size"}.
//
// The history lives on the main thread: the watcher, the clipboard window and Settings all
// touch the one object `_load_clips` gives.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace ui {

inline constexpr std::size_t RICH_MAX = 1'048'576;  // bytes of one styled form kept

// ~/.kelbrin_clipboard/ and its folders, resolved against $HOME at each call.
std::filesystem::path CLIPBOARD_DIR();
std::filesystem::path CLIPBOARD_IMAGES();

// The name a file's bytes are kept under: the first 16 hex digits of their SHA-1 and the
// extension (".png", ".rtf").
std::string content_name(std::string_view bytes, std::string_view extension);
// Writes the bytes into the private folder under their content name (an equal file is reused)
// and gives the name. Throws std::system_error.
std::string keep_by_content(const std::filesystem::path& folder, std::string_view bytes,
                            std::string_view extension);
// The content names a file's text mentions, of any extension: what a file that no longer
// reads still refers to.
std::vector<std::string> content_names_in(std::string_view text);

// The history object: read from the file on the first call (missing or unreadable: both arrays
// empty; one that is there but does not read is set aside and its pictures kept), then the
// object in memory.
base::Json& _load_clips();
// Writes history.json whole and deletes the files of images/ that no entry names. A failed
// write is logged; the old file stays.
void _save_clips();
// The entry at the top of the history (unless an equal clip is pinned), trimmed to the
// setting `clipboard_size`, then saved.
void _add_clip(const base::Json& entry);

// The clipboard window's kind filter: no kind (All); the entry's own "kind" (the Characters
// tab's "face", "emoji", "symbol") or else its clip kind ("image", "link", "text"); "pinned"
// for an entry that comes from the pinned clips; "trigger" for one with a trigger.
bool _is_kind(const std::optional<std::string>& kind, const base::Json& entry,
              std::string_view origin);

// Forgets the object in memory, as a new process does.
void _forget_clips();

}  // namespace ui
