#pragma once
// The user's calendar as data, read through the helper's hidden events tool.
#include <optional>

#include "base/json.h"

namespace agent {

// The events between two epoch times as a JSON array of {id, title, allDay, start, end,
// location, url, notes, free, declined, attendees, emails}; nothing when the calendar cannot
// be read. With ask false the system is never made to ask for calendar access.
std::optional<base::Json> calendar_events(double start, double end, bool ask = true);

}  // namespace agent
