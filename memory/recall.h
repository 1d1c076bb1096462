#pragma once
// Recall: what the kept messages and meetings say about a chat message, found by its uncommon
// words, by the people it names and by its meaning, as prompt lines that fit the model's room.
// Also the patterns the chat turn uses to decide whether to look at all.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "memory/memory.h"

namespace memory {

inline constexpr int RECALL_HITS = 3;        // rows one memory search contributes
inline constexpr int COMMON_RANK = 500;      // a word ranked below this is never looked for
inline constexpr std::size_t APPLE_ROOM = 1800;  // characters of recalled lines, on-device
// The words that speak of the memory itself.
extern const std::vector<std::string> MEMORY_WORDS;

// A question about the assistant or the user's identity, never looked up.
const base::Regex& SELF_QUESTION();
// A message asking for a detail someone sent (a code, a link, a password).
const base::Regex& SENT_DETAIL();
// A message that may tell something about its writer.
const base::Regex& LEARN_CUE();
// The relations that may head a learned fact, matched against the whole head.
const base::Regex& RELATIONS();

// The characters of recalled lines a vendor's model is given.
std::size_t RECALL_ROOM(std::string_view vendor);

// Whether the message's own words (lowercased) hold one of MEMORY_WORDS.
bool speaks_of_memory(std::string_view message);

// Prompt lines, each ending with a line break: "The last message I sent there: ..." and "The
// last message I got there: ..." when the message names someone, then the lines that fit the
// room, oldest first. Empty when nothing was found or the search failed (logged).
std::vector<std::string> recall(const std::string& message, const std::string& vendor);

// One prompt line for a kept row: its local time, where it came from, who and what.
std::string _recalled(const MessageHit& hit);

// The words of the text worth looking for, as written and in their order: at least three
// characters long and not among the COMMON_RANK most frequent.
std::vector<std::string> _keywords(std::string_view text);

}  // namespace memory
