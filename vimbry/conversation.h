#pragma once
// What a tool tells the user while it works and what it asks before it acts, over the line
// protocol when the caller streams, else through the system.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vimbry {

// The status line {"status": ...}, in Hebrew when inHebrew; only when streaming.
void doing(std::string_view english, std::string_view hebrew);

// Asks the user to allow an action; sets acted when allowed. The texts come already in the
// user's language.
bool confirmed(std::string_view title, std::string_view details, std::string_view button);

// One question line and the answer line read back, under remoteLock so that the answer reaches
// this question. nullopt when input has ended.
std::optional<std::string> exchange(const base::Json& question);

}  // namespace vimbry
