#pragma once
// What the chat window asks of the controller: open the window, send a message, start, list,
// reopen, delete and clear chats, choose the chat's sources, rate an answer and take the last
// turn back; and what a chat turn asks: the earlier turns to send with a rolling summary of
// older ones, saving the chat and naming it.
//
// The open chat lives in the controller's ChatState. A switch (new chat, reopened chat, a turn
// taken back) gives it a new list of turns, so a turn still running for the old list saves
// nothing into the new chat.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/saved_chats.h"
#include "base/json.h"
#include "core/backend_types.h"
#include "core/controller.h"

namespace agent {

// Shows the chat window with the open chat's turns (unless paused), or closes it when it is
// in front.
void open_chat(core::TextControl& c);

// A message from the chat window. While a cloud reply runs and takes steering, a message
// without pictures or files joins that reply; otherwise a new turn is queued on the worker.
void chat_send(core::TextControl& c, core::ChatMessage message);

// A fresh, empty open chat with a new id.
void new_chat(core::TextControl& c);

// The earlier turns to send and the summary to tell. When the turns after the summed-up ones
// overflow `room`, the older half of them is summed up by the model (through Esc's
// abandonable wait) and kept as the chat's summary; a failed summary, or a chat switched
// meanwhile, sends what fits with the summary as it was.
struct Fitted {
  ChatTurns turns;
  std::string summary;
};
Fitted fitted(core::TextControl& c, const base::Json& config, const std::string& api_key,
              std::size_t room);

// What a save of the open chat did: wrote the chats file; wrote nothing, as it should not; or
// failed to write, for the reason given (logged; the old file stays). True when written.
struct ChatSave {
  enum Outcome { written, skipped, failed };
  Outcome outcome = skipped;
  std::string failure;
  explicit operator bool() const { return outcome == written; }
};

// Saves the open chat first in the chats file, with `pending` (a turn still running) after its
// turns; a chat without turns leaves the file. Given the list of turns a running turn started
// with, the chat is saved only while that list is still the open one, and nothing is written
// otherwise (skipped); nor while the chat is marked unsaved (a watch's quiet run). The test and
// the write happen under _CHATS_LOCK, on one snapshot of the open chat, so one chat's turns are
// never written under another chat's id.
ChatSave save_chat(core::TextControl& c, const std::optional<ChatTurn>& pending = std::nullopt,
                   const std::shared_ptr<const ChatTurns>& turn_chat = nullptr);

// Asks the model for the chat's title from its first turn and keeps it in the open chat (when
// it still is) and in the file. Blocks: run it on a thread of its own.
void name_chat(core::TextControl& c, const std::string& chat_id, const ChatTurn& turn,
               const base::Json& config, const std::string& api_key);

// Forgets every saved chat and the script tool's work folders; a new chat opens. Errors of
// deleting the chats file other than its absence reach the caller.
void clear_chats(core::TextControl& c);

// Forgets one chat; true when it was the open one (a new chat then opens).
bool delete_chat(core::TextControl& c, const std::string& chat_id);

struct RecentChat {
  std::string id;
  std::string title;  // "…" when it has none
  double time = 0;    // epoch seconds of its last save
  bool operator==(const RecentChat&) const = default;
};
// Every saved chat, newest first.
std::vector<RecentChat> recent_chats();

// Makes a saved chat the open one when there is one with that id; the open chat's turns.
ChatTurns load_chat(core::TextControl& c, const std::string& chat_id);

struct ChatSource {
  std::string kind;  // "mcp" or "skill"
  std::string key;   // "mcp:" + URL or "skill:" + name
  std::string name;
  bool on = true;
  bool operator==(const ChatSource&) const = default;
};
// The MCP servers of the settings, then the installed skills, each on unless turned off here.
std::vector<ChatSource> chat_sources(core::TextControl& c);

// Turns one source off or back on for the open chat, saved when the chat has turns.
void toggle_source(core::TextControl& c, const std::string& key);

// Keeps a rating of the last answer in the ratings file.
void rate(core::TextControl& c, bool good);

// Removes the last turn (Retry, Edit) and gives its message without its last attached file's
// line; "" without turns.
std::string take_back(core::TextControl& c);

}  // namespace agent
