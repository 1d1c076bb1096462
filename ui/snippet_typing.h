#pragma once
// A snippet's placeholders filled from the Mac: the clipboard's text for {clipboard}, a dialog
// for the {field:Name} values, the caret moved back to {cursor}; and a snippet picked in the
// clipboard window typed into the application it was opened over.
#include <sys/types.h>

#include <optional>
#include <string>

#include "core/backend_types.h"

namespace ui {

// The general pasteboard's plain text, "" when it holds none. Any thread.
std::string clipboard_text();

// One text field per name in a dialog; the values by name, or nothing when the user
// cancelled. Any thread but the main one: it waits for the user as long as they take.
std::optional<core::TextMap> ask_fields(const core::Texts& names);

// Fills the snippet (asking for its fields), brings the application back to the front, types
// the text at its caret and puts the caret back at {cursor}; cancelling the fields types
// nothing. On a thread of its own.
void _type_snippet(const std::string& snippet, std::optional<pid_t> app);

}  // namespace ui
