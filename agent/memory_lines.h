#pragma once
// The texts a model is given of what the memory keeps about the user's life: promises, open
// chats, notifications, everything known of one person and earlier chats' turns. The chat's
// tools, the chat turn's own lookups, unattended task runs and meeting nudges all word them
// the same way, each filling a room of characters by one rule.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "memory/memory.h"

namespace agent {

inline constexpr std::size_t PAST_ROOM = 20000;  // characters of earlier chats' turns
extern const std::string NONE_SEEN;

// Runs one helper tool by name with its arguments and gives its text.
using ToolRunner = std::function<std::string(const std::string& tool, const base::Json& arguments)>;

// Texts taken in order while each fits what is left of the room (lengths in code points): one
// that does not fit is skipped, and a later shorter one may still be taken.
std::vector<std::string> fill_room(const std::vector<std::string>& texts, std::size_t room);

std::vector<std::string> _promise_lines(const std::vector<memory::Promise>& promises, std::size_t room);
std::string _thread_lines(const memory::OpenThreads& found, std::size_t room);
// The back end's Live Activities of the app first (outside the room), then the rows.
std::vector<std::string> _notification_lines(const std::vector<memory::Notification>& rows,
                                             std::size_t room, const std::string& app = "");

// Contact, latest messages, promises, meetings and calendar events of one person, each cut to a
// fifth of the room; empty when nothing at all is known. Without a runner the contact is left
// out.
std::string about_person(const std::string& name, const ToolRunner& apple, std::size_t room);

// Turns of the saved chats (all but the one whose id is skip) holding the query's words, best
// first, within PAST_ROOM.
std::string past_chats(const std::string& query, const std::string& skip);

namespace detail {
// An e-mail address reduced to the name before its at sign; any other name as it is, trimmed.
std::string _person_name(const std::string& name);
}  // namespace detail

}  // namespace agent
