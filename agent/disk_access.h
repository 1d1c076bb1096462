#pragma once
// Full Disk Access, which the calls, the Messages texts and Safari's history need: whether it is
// on, and otherwise at most once a day an offer to open its pane of System Settings.
#include <string>

#include "agent/tool_types.h"

namespace agent {

inline constexpr double DISK_ASKED_EVERY = 86400;  // seconds between two offers

// Whether Full Disk Access is on (a back end that cannot tell counts as on). When it is off, a
// confirmation is possible and the last offer (the setting `disk_asked`) is more than a day
// old, the offer is noted first (closing the question still counts) and then made; a yes
// opens the pane. `why` names what needs it, worded in the user's language.
bool ask_disk_access(const OnConfirm& confirm, const std::string& why, bool hebrew = false);

}  // namespace agent
