#pragma once
// The privacy permissions the tools need: their states, read without asking, and a request
// for one of them.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vimbry/tools/places/whereabouts.h"

namespace vimbry {

// The keys of the states object, in order; --ask takes all but the last.
inline constexpr std::array<std::string_view, 10> permissionNames{
    "Calendar", "Reminders", "Contacts", "Microphone", "Speech Recognition",
    "Location", "Photos",    "Notes",    "Mail",       "Apple Intelligence"};

// {"Calendar": "allowed" | "denied" | "not asked", ...}; "Apple Intelligence" is "allowed" or
// the model's availability.
base::Json permissionStates();

// --permissions: the states as one JSON value with no line feed after it.
void writePermissions();

// Where the user is, as the Location request needs it: nothing when no position is found.
using FindWhereabouts = std::function<std::optional<places::Whereabouts>()>;

// Asks the user for one permission; true when it was given. Names are compared exactly, and a
// name that is none of them asks nothing.
bool askFor(std::string_view name, const FindWhereabouts& whereabouts);

// --ask <name>: "allowed" or "denied" and a line feed.
void writeAsk(const std::string& name, const FindWhereabouts& whereabouts);

}  // namespace vimbry
