#pragma once
// Pasting a clip into the application the user came from, without losing their clipboard: a
// snapshot of the pasteboard, a synthetic Command-V, a check that the paste landed, and the
// snapshot put back.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/pasteboard.h"

namespace ui {

using BoardSnapshot = std::vector<platform::pasteboard::Item>;

inline constexpr double FRONT_WAIT = 0.2;        // seconds before pasting into whatever is in front
inline constexpr double FRONT_STEP = 0.05;
inline constexpr double FRONT_LIMIT = 1.5;
inline constexpr double FRONT_SETTLE = 0.1;
inline constexpr int PASTE_ATTEMPTS = 2;
inline constexpr int PASTE_READS = 6;
inline constexpr double PASTE_STEP = 0.25;
inline constexpr std::size_t PASTE_KEY_LENGTH = 40;  // characters of the clip looked for

// Main thread: every item of the general pasteboard, each type with its data (promised data
// fetched now).
BoardSnapshot _board_items();
// Main thread: the pasteboard holds the snapshot again, and the watcher does not take that for
// a copy.
void _restore_board(const BoardSnapshot& snapshot);

// Brings the application (by process) back to the front and waits until it is there, at most
// 1.5 s; with none, waits for whatever is in front. Not on the main thread.
void _front_again(std::optional<pid_t> app);
// A synthetic Command-V.
void _post_paste();

enum class PasteOutcome { seen, changed, undecided, nowhere };
// The paste itself, on the calling thread: Command-V into the application's focused field,
// once more when the field stayed as it was, the snapshot put back once the clip was seen
// landing.
PasteOutcome paste_and_check(std::optional<pid_t> app, const std::optional<BoardSnapshot>& snapshot,
                             const std::string& expected);
// paste_and_check on a thread of its own, so the main thread stays free.
void _paste_into(std::optional<pid_t> app, std::optional<BoardSnapshot> snapshot,
                 std::string expected);

}  // namespace ui
