#include "agent/invite_ics.h"

#include <cmath>
#include <ctime>

#include "base/clock.h"

namespace agent {
namespace {

std::string utc(double epoch) {
  const std::time_t seconds = static_cast<std::time_t>(std::floor(epoch));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
  return out;
}

}  // namespace

std::string ics_escaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string invite_ics(std::string_view uid, std::string_view title, double start, long minutes,
                       std::string_view location, const std::vector<std::string>& attendees, std::string_view note,
                       long sequence) {
  std::string ics;
  const auto line = [&](std::string_view text) {
    ics += text;
    ics += "\r\n";
  };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Kelbrin//EN");
  line("METHOD:REQUEST");
  line("BEGIN:VEVENT");
  line("UID:" + std::string(uid));
  line("SEQUENCE:" + std::to_string(sequence));
  line("DTSTAMP:" + utc(base::clock().time()));
  line("DTSTART:" + utc(start));
  line("DTEND:" + utc(start + static_cast<double>(minutes) * 60));
  line("SUMMARY:" + ics_escaped(title));
  if (!location.empty()) line("LOCATION:" + ics_escaped(location));
  if (!note.empty()) line("DESCRIPTION:" + ics_escaped(note));
  line("ORGANIZER:mailto:{ORGANIZER}");
  for (const std::string& address : attendees) {
    line("ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:" + address);
  }
  line("STATUS:CONFIRMED");
  line("END:VEVENT");
  line("END:VCALENDAR");
  return ics;
}

}  // namespace agent
