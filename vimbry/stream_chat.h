#pragma once
// --chat --stream: chat message after chat message, one line each, until input ends.
namespace vimbry {

// Each message starts from a clean reset and ends with its error line (when answering failed),
// its cards line (when it made cards) and {"end":true}.
void streamChat();

}  // namespace vimbry
