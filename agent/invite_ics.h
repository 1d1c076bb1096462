#pragma once
// The iCalendar text of a meeting invitation that the helper mails. The organizer is left as
// the placeholder "{ORGANIZER}", which the helper replaces with the sending account's address.
#include <string>
#include <string_view>
#include <vector>

namespace agent {

// Lines end with CR LF and are never folded; times are UTC. `uid` and `sequence` are the
// caller's: the same uid and a higher sequence for an invitation sent again. `start` is epoch
// seconds and `minutes` the length; an empty location or note leaves its line out.
std::string invite_ics(std::string_view uid, std::string_view title, double start, long minutes,
                       std::string_view location, const std::vector<std::string>& attendees,
                       std::string_view note = "", long sequence = 0);

// A text value as iCalendar writes it: a backslash before each comma, semicolon and backslash,
// and a line feed as backslash and n.
std::string ics_escaped(std::string_view value);

}  // namespace agent
