#pragma once
// The rules every handler that acts for the user follows: it asks first through the turn, an
// answer of "always" is kept in the settings for that application, site or remote tool, an
// action that sends, pays or deletes is asked every time, and a refusal is a plain text for the
// model, never an error.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "agent/turn_context.h"
#include "base/regex.h"
#include "base/json.h"
#include "core/backend_types.h"
#include "memory/receipt.h"

namespace agent {

inline constexpr std::string_view DIDNT_ALLOW = "The user didn't allow it.";
// The most of a question's details shown.
inline constexpr std::size_t DETAILS_ROOM = 1500;
// The settings keys of the "always" answers: applications and "web:" sites, and remote tools as
// "{server address}#{its own tool name}".
inline constexpr std::string_view CONTROL_ALLOWED = "control_allowed";
inline constexpr std::string_view MCP_ALLOWED = "mcp_allowed";
// Days left out of free time, Monday being 0: Friday and Saturday.
inline constexpr std::array<int, 2> WEEKEND = {4, 5};

// An action that sends, pays or deletes, matched case-insensitively anywhere in a label or
// text: English words where a word begins (so "sending" and "orders" too) and Hebrew stems
// anywhere. Such an action is asked every time and never offered "always".
const base::Regex& RISKY();
bool risky(std::string_view label);

// The user said yes (a plain yes, not a choice nor "always").
bool said_yes(const core::ConfirmAnswer& answer);
// The user chose "always".
bool said_always(const core::ConfirmAnswer& answer);
// A yes or "always".
bool allowed(const core::ConfirmAnswer& answer);

// Asks through the turn with the details cut to DETAILS_ROOM; false, asking nothing, when the
// turn has nobody to ask.
core::ConfirmAnswer ask(const TurnContext& turn, core::ConfirmRequest request);

// The settings switch "Ask before every action".
bool ask_every_action(const TurnContext& turn);
// Whether `entry` is among the "always" answers under `key`, as the turn loaded them or as a
// tool of this turn added them.
bool allowed_always(const TurnContext& turn, std::string_view key, std::string_view entry);
// Appends `entry` to the list under `key` (again, when an every-time question asked though it
// was there) and saves that key alone. Throws std::system_error when the settings cannot be
// written.
void keep_always(const TurnContext& turn, std::string_view key, const std::string& entry);

// Keeps a tool's done run in the action log, with its undo reference. A log that cannot be
// written goes to the program's log only: the run was done, and a model told otherwise would do
// it again.
void log_action(std::string_view tool, const base::Json& arguments, const std::string& result,
                const std::optional<base::Json>& undo = std::nullopt);

// A "blocked" receipt: nothing was done, for `reason`.
memory::Receipt blocked(std::string_view reason);

}  // namespace agent
