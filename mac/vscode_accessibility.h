#pragma once
// VS Code's screen-reader mode, which Orvessa needs to read and change the text of VS Code's
// editors and chat: an entry of VS Code's settings file, and the status-bar item that the mode
// shows, hidden through VS Code's state database.
#include <filesystem>

namespace mac {

// ~/Library/Application Support/Code/User/settings.json under the current home.
std::filesystem::path VSCODE_SETTINGS();
// ~/Library/Application Support/Code/User/globalStorage/state.vscdb, a SQLite database.
std::filesystem::path VSCODE_STATE();

// True when the settings' first "editor.accessibilitySupport" entry is "on"; false when it is
// absent, says anything else, or the file cannot be read.
bool vscode_accessible();

// Turns the mode on (every entry made "on", or one inserted first in the object) or off (every
// entry removed); everything else in the file stays as it was. Turning on also hides the
// status-bar item "Screen Reader Optimized" at VS Code's next start. A settings file that
// exists but cannot be read, or is not a settings object, is left as it is and logged.
void set_vscode_accessible(bool on);

}  // namespace mac
