#pragma once
// Undo references: the part of an acting tool's result that says how to take it back. The
// action log keeps one beside an entry, and the undo tool follows it. A reference is a JSON
// object {"kind", "id"} (a "file_result" also has the file's "fingerprint").
#include <optional>
#include <string_view>

#include "base/json.h"

namespace core {

namespace undo_kind {
inline constexpr std::string_view EVENT = "event";              // id: the calendar event's identifier
inline constexpr std::string_view TASK = "task";                // id: the task's number
inline constexpr std::string_view FILE = "file";                // id: a made document's path
inline constexpr std::string_view FILE_BATCH = "file_batch";    // id: the batch journal's id
inline constexpr std::string_view FILE_RESULT = "file_result";  // id: an exported file's path
}  // namespace undo_kind

// The undo reference a tool's result names, or none. A receipt given as JSON text brings its
// own `undo` (or, from an export, its `path` and `fingerprint`); otherwise the result's text
// is read: "Event id: <id>" from createEvent and sendInvite, "Scheduled, number <n>" or "Goal
// started, number <n>" from any tool, and a path in the documents folder from makeDocument.
std::optional<base::Json> _undo_of(std::string_view tool, std::string_view result);
}  // namespace core
