#pragma once
// The action log: one JSON line per thing the chat did for the user (an acting tool's run
// that was not refused, or a nudge), oldest first, the last ACTIONS_KEEP kept. The model lists
// it, the user reads it as a page, and the undo tool follows an entry's undo reference. Every
// write rewrites the whole file under one lock and puts it in place by a rename, so readers
// always see a whole log.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/regex.h"

namespace memory::actions {

std::filesystem::path ACTIONS_PATH();  // ~/.kelbrin_actions.jsonl, against $HOME at each use

inline constexpr std::size_t ACTIONS_KEEP = 2000;

// The tools whose runs the tool dispatcher logs.
inline constexpr std::array<std::string_view, 26> ACTING = {
    "call",          "cancelTask",     "changeEvent",        "changeTask",   "createEvent",
    "createNote",    "doOnMac",        "exportDocument",     "fileOperations", "makeDocument",
    "manageEmails",  "openFile",       "pauseTask",          "prepareEmail", "reminders",
    "runShortcut",   "saveMailAttachment", "scheduleTask",   "sendEmail",    "sendInvite",
    "sendMessage",   "setTimer",       "startGoal",          "undoAction",   "updateGoal",
    "useApp"};

// The openings of a result that says the action was not done, in English and Hebrew, in any
// case; match it against the trimmed result (anchored at its start).
const base::Regex& REFUSED();

// One line of the log, an object with these keys in this order (the optional ones only when
// present): `n`, `time`, `tool`, `arguments`, `result` (its first 500 characters), `status`,
// `target`, `window`, `verification`, `disturbances` (copied from a receipt result), `undo`
// (the undo reference), `undone` (when it was taken back).
using ActionEntry = base::Json;

// Every entry, oldest first; none when the log is missing or unreadable. A line that is no
// JSON object is skipped.
std::vector<ActionEntry> load();

// Appends an entry for a tool's run and returns its number; nothing (and no number) when the
// result reports a refusal or a failure. `result` is text, or a receipt object. Throws
// std::system_error when the log cannot be written.
std::optional<long long> log(std::string_view tool, const base::Json& arguments,
                             const base::Json& result,
                             const std::optional<base::Json>& undo = std::nullopt);

// One line per entry of the last `days` days, newest first, for the model.
std::string listed(int days = 7);

// The whole entry with that number.
std::optional<ActionEntry> find(long long number);

// Marks the entry taken back now, and rewrites the log.
void mark_undone(long long number);

// Moves the file at `path` into ~/.Trash, never over another file there, and returns where it
// went; none, moving nothing, when there is nothing at `path`.
std::optional<std::filesystem::path> trash(const std::filesystem::path& path);

// Writes the page "What Orvessa Did" of every entry, newest first, to `path` (0600) and
// returns it.
std::filesystem::path export_html(const std::filesystem::path& path);

}  // namespace memory::actions
