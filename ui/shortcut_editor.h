#pragma once
// The Shortcuts page's table: a row per configurable shortcut, whose pop-up picks a double tap,
// Fn or a key combination recorded on the spot, then the reference rows of shortcuts that are
// switched on elsewhere. The recording itself belongs to the dialog (SettingsWindow::pickKey).
// Main thread.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/table_view.h"

namespace ui {

struct ShortcutAction {
  std::string_view context, action, setting, note;
};
// The configurable shortcuts, in the table's order.
inline constexpr std::array<ShortcutAction, 9> SHORTCUT_ACTIONS{{
    {"Editing", "Revise and complete in place", "revise_key",
     "Revise the editable field or selection and finish an unfinished sentence. An empty reply "
     "box offers replies."},
    {"Text tools", "Work on selected or window text", "read_key",
     "Summarize, Translate, Revise, Ask, Reply, and your AI commands. Opens a separate window."},
    {"Editing", "Translate to English in place", "english_key",
     "Translate while editing; outside an editor, open the translation in the text window."},
    {"Editing", "Switch Hebrew \u21c4 English", "flip_key",
     "Switch the keyboard layout of the text being edited."},
    {"Editing", "Add emoji", "emoji_key", "Add an emoji to the text being edited."},
    {"Assistant", "Chat with the AI", "chat_key", "Open the assistant chat."},
    {"Assistant", "Dictate", "dictate_key",
     "Hold Fn to dictate, or use an assigned shortcut to toggle dictation."},
    {"Clipboard", "Clipboard history & snippets", "clipboard_key",
     "Open clipboard history, snippets and characters."},
    {"Text tools", "Select text from the screen", "grab_key",
     "Select an area of the screen to read its text."},
}};

struct ShortcutHelp {
  std::string_view context, action, keys, note;
};
// Shortcuts shown for reference only: they are turned on in General, not set here.
inline constexpr std::array<ShortcutHelp, 4> SHORTCUT_HELP{{
    {"Windows", "Move window", "\u2303\u2190 / \u2303\u2192",
     "Move to the next display or half of a wide display. Enable in General."},
    {"Windows", "Maximize window", "\u2303 + right \u21e7", "Maximize the window. Enable in General."},
    {"Links", "Choose Chrome profile", "\u2325\u21e7 + click",
     "Open a link in the Chrome profile you choose."},
    {"App shortcuts", "Show current app shortcuts", "Hold right \u2318",
     "Show the current app's shortcuts. Enable in General."},
}};

inline constexpr std::string_view RECORD_CHOICE = "record";

// One row of the table, in English: a configurable row has its setting and, as `keys`, the
// setting's value; a reference row has no setting and its keys as text.
struct ShortcutRow {
  std::string context, action, setting, keys, note;
};
// The rows for the shortcut values (each setting to its value), configurable ones first.
std::vector<ShortcutRow> shortcut_rows(const base::Json& values);

// Fills the row's pop-up: the HOTKEYS choices ("fn" only for Dictate or when it is the value),
// the value itself when it is a recorded combination, a separator and "Record Shortcut…", the
// value's item chosen; `target` is told of each pick.
void fill_shortcut_popup(platform::PopUpButton& popup, const ShortcutRow& row,
                         std::function<void(platform::PopUpButton&)> target);

// The shortcuts table's source and delegate, over the dialog's shortcut values. Columns
// `group`, `name` and `key`.
class _ShortcutList : public std::enable_shared_from_this<_ShortcutList> {
 public:
  // `values` is the dialog's map; `fill_keys` fills a row's pop-up; `selection_changed` hears
  // the table's selection move.
  _ShortcutList(const base::Json& values, std::shared_ptr<platform::TableView> table,
                std::function<void(platform::PopUpButton&)> fill_keys,
                std::function<void()> selection_changed);
  // Becomes the table's source.
  void attach();
  std::vector<ShortcutRow> entries() const;
  long number_of_rows() const;
  std::string object_value(long row, const std::string& column) const;
  std::shared_ptr<platform::View> view_for_column(long row, const std::string& column) const;

  std::shared_ptr<platform::TableView> table;

 private:
  const base::Json& values_;
  std::function<void(platform::PopUpButton&)> fill_keys_;
  std::function<void()> selection_changed_;
};

}  // namespace ui
