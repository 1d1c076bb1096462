#pragma once
// The words a user says to the program itself: the names it goes by, the words that switch a
// chat to Private Cloud Compute, and the names the user gave its AI commands and tool servers.
// Typed in the program's own windows they are meant as typed, so its correction leaves them.
#include <string>
#include <string_view>

namespace core {

// Whether the word (any case) is one of them; a name of several words makes each of its words one.
bool own_word(std::string_view word);

// Whether the change from `before` to `after` rewrites one of them.
bool rewrites_own_word(std::string_view before, std::string_view after);

}  // namespace core
