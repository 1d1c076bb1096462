#pragma once
// Reading the selection of any application by a synthetic Command-C, with the styled form it
// came with, and the user's clipboard put back afterwards: neither the clipboard nor its history
// shows the copy.
#include <optional>
#include <string>

#include "base/guarded.h"
#include "platform/kit/styled_text.h"

namespace ui {

inline constexpr double SNAPSHOT_LIMIT = 3.0;  // seconds the main thread has for a snapshot
inline constexpr double READ_LIMIT = 1.0;      // and for one read of the pasteboard
inline constexpr double COPY_STEP = 0.02;
inline constexpr int OPTION_CHECKS = 50;
inline constexpr int CHANGE_CHECKS = 25;
inline constexpr int FORM_READS = 100;

// The styled text of the last selection whose styled form read and was not blank.
extern base::Guarded<std::optional<platform::AttributedString>> _rich;

// The selection as plain text, or nothing when Command-C brought nothing. Never on the main
// thread: it waits for the application and reaches the pasteboard through the main thread.
std::optional<std::string> _copy_selection();

}  // namespace ui
