#pragma once
// Saved chats: the chats file every conversation is kept in (at most 50, the most recently
// saved first), the record of one chat, and the text builders a chat turn uses: the earlier
// turns that fit a room, the attached files block and the sentence about the screen.
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/state_file.h"
#include "core/backend_types.h"
#include "core/controller.h"

namespace agent {

using core::AttachedFile;
using core::ChatTurn;
using core::ChatTurns;

inline constexpr std::size_t CHATS_KEPT = 50;
inline constexpr std::size_t CHAT_ROOM = 150'000;  // characters of earlier turns sent
inline constexpr std::size_t NOTE_ROOM = 1'500;    // of one tool's result in the notes
inline constexpr std::size_t NOTES_ROOM = 6'000;   // of a turn's notes
inline constexpr std::size_t TITLE_ROOM = 60;

// Told at the end of the instructions; the placeholder is the summary.
inline constexpr std::string_view SUMMARY_SAID = "\n\nEarlier in this conversation, summed up:\n{}";

inline constexpr std::string_view TITLE_PROMPT =
    "Give this conversation a title of 2 to 5 words, in the language it is written in. Reply "
    "with the title only: no quotes, no period, nothing else.\n\n";

inline constexpr std::string_view SUMMARY_PROMPT =
    "Sum up the conversation below as a short list, in the language it is written in: what the "
    "user asked and wants, what was found, done and decided, the names, numbers, dates and "
    "links that matter, and what is still open. Reply with the summary only.\n\n";

std::filesystem::path CHATS_PATH();     // ~/.kelbrin_chats.json
std::filesystem::path FEEDBACK_PATH();  // ~/.kelbrin_feedback.jsonl

// The one lock around every read-modify-write of the chats file, for the whole process.
std::mutex& _CHATS_LOCK();

// One entry of the chats file.
struct SavedChat {
  std::string id;  // the start in nanoseconds since the epoch
  std::optional<std::string> title;
  double at = 0;   // epoch seconds of the last save
  ChatTurns turns;
  std::vector<AttachedFile> files;
  std::set<std::string> off;
  std::pair<long, std::string> summary{0, ""};
  std::optional<long> task;

  // Keys in the order id, title, at, turns, files, off (sorted), summary, then task when set.
  // Without a title the first line of the first turn's message stands for it.
  base::Json json() const;
  // An entry as it reads, missing or ill-shaped parts taken as empty.
  static SavedChat from_json(const base::Json& entry);
};

// An entry's id as text ("" for an entry that is not a chat).
std::string saved_id(const base::Json& entry);

// The chats file's entries; none when it is missing, unreadable, not JSON or not a list (a
// file that is there but does not parse is set aside, never overwritten). Read to be written
// back, a file whose bytes cannot be read throws std::system_error.
base::Json load_chats(base::StateUse use = base::StateUse::read);
// Writes the list whole, non-ASCII as it is, through a private temporary and a rename; the
// caller holds _CHATS_LOCK. Throws when the file cannot be written: the old one stays whole.
void _write_chats(const base::Json& chats);

// Puts the chat first in the file, drops its older copy and keeps at most CHATS_KEPT chats; a
// chat without turns leaves the file. The script tool's work folders are then pruned to the
// chats kept. A write that fails is logged and the old file stays: its reason is returned,
// nothing when the file was written. The caller holds _CHATS_LOCK.
std::optional<std::string> _save_first(const SavedChat& chat);

// The newest turns that fit in `room` characters, oldest first; the newest always.
ChatTurns fit_turns(const ChatTurns& turns, std::size_t room);

// The attached files as one block, each given an equal share of the room.
std::string _attached(const std::vector<AttachedFile>& files, std::string_view vendor);

// The sentence telling what was on the user's screen; empty without a screen record.
std::string _on_screen(const std::optional<core::ScreenRecord>& screen, bool with_picture);

// A model's title reply made a title: its first line without blanks, quotes, periods, hashes
// or asterisks around it, cut to 60 characters.
std::string _title_of(const std::string& reply);

// The message without its last line when that line is an attached file's ("📎 " + name).
std::string _without_last_attachment(const std::string& message);

}  // namespace agent
