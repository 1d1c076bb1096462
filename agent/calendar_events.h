#pragma once
// The user's calendar as data, read through the helper's hidden events tool.
#include <optional>
#include <string>

#include "base/json.h"

namespace agent {

// The events between two epoch times as a JSON array of {id, title, allDay, start, end,
// location, url, notes, free, declined, attendees, emails}; nothing when the calendar cannot
// be read. With ask false the system is never made to ask for calendar access.
std::optional<base::Json> calendar_events(double start, double end, bool ask = true);

// A field of one event, or its empty value when the event lacks it or holds another type there:
// the events come from another program and are read field by field, never trusted whole.
std::string event_text(const base::Json& event, const char* key);
double event_number(const base::Json& event, const char* key);
bool event_flag(const base::Json& event, const char* key);

}  // namespace agent
