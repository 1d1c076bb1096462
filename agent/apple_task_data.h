#pragma once
// What a scheduled task's words name, gathered beforehand for the on-device model, whose tools
// cannot read the memory: promises, open chats, notifications and what the user worked on today.
#include <cstddef>
#include <string>
#include <string_view>

namespace agent {

inline constexpr std::size_t APPLE_TASK_ROOM = 1500;  // each part's room, and all parts' together
inline constexpr std::string_view APPLE_TASK_SAID =
    "(What Orvessa's tools found for this task, as they would have: use it as it is, never add to it. A part "
    "with nothing found has nothing to say.)\n{}\n\nMy message: ";

// The gathered parts in APPLE_TASK_SAID, or "" when the words name none of those tools.
std::string apple_task_data(const std::string& words);

}  // namespace agent
