#include "mac/event_file.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <vector>

#include "base/clock.h"
#include "base/decimal.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

std::string utc_stamp(double epoch) {
  std::time_t seconds = static_cast<std::time_t>(std::floor(epoch));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return fmt::format("{:%Y%m%dT%H%M%SZ}", tm);
}

std::string spaced(std::string text, std::string_view marks) {
  for (char& c : text)
    if (marks.find(c) != std::string_view::npos) c = ' ';
  return text;
}

// A text value as the file carries it: cut to its length, then a backslash escaped, so that
// Calendar never reads a title's "\n" or "\," as anything but the characters typed.
std::string text_value(const std::string& text) {
  return base::text::replace_all(base::text::slice(text, 0, static_cast<long>(detail::EVENT_TEXT_CHARACTERS)),
                                 "\\", "\\\\");
}

}  // namespace

namespace detail {

std::string _event_text(const std::string& title, double start, int minutes, const std::string& place,
                        double now) {
  std::vector<std::string> lines{"BEGIN:VCALENDAR",
                                 "VERSION:2.0",
                                 "PRODID:-//Kelbrin//EN",
                                 "BEGIN:VEVENT",
                                 "UID:" + base::shortest_decimal(now) + "@kelbrin",
                                 "DTSTAMP:" + utc_stamp(now),
                                 "DTSTART:" + utc_stamp(start),
                                 "DTEND:" + utc_stamp(start + minutes * 60.0),
                                 "SUMMARY:" + text_value(spaced(title, "\r\n,;"))};
  if (!base::text::strip(place).empty())
    lines.push_back("LOCATION:" + text_value(spaced(base::text::join(base::text::split_ws(place), " "), ",;")));
  lines.push_back("END:VEVENT");
  lines.push_back("END:VCALENDAR");
  return base::text::join(lines, "\r\n") + "\r\n";
}

}  // namespace detail

void _calendar_event(const std::string& title, double date) { add_event(title, date, 60); }

void add_event(const std::string& title, double start, int minutes, const std::string& place) {
  const fs::path folder = base::files::create_private_temp_dir(fs::temp_directory_path(), "event-");
  const fs::path file = folder / "event.ics";
  base::files::write_atomic(file, detail::_event_text(title, start, minutes, place, base::clock().time()));
  const std::string open = platform::program_path("/usr/bin/open");
  platform::spawn_orphaned(open, {open, file.string()});
}

}  // namespace mac
