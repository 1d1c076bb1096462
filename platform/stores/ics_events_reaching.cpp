#include "platform/stores/ics_events_reaching.h"

#include <optional>
#include <vector>

#include "base/text.h"

namespace platform::ics {
namespace {

// The end of the line that starts at `from`, past its line feed.
std::size_t line_end(std::string_view text, std::size_t from) {
  std::size_t feed = text.find('\n', from);
  return feed == std::string_view::npos ? text.size() : feed + 1;
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Names in iCalendar are ASCII and read without regard to case; `wanted` is in capitals.
bool is_line(std::string_view line, std::string_view wanted) {
  line = without_line_end(line);
  if (line.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i] >= 'a' && line[i] <= 'z' ? char(line[i] - 'a' + 'A') : line[i];
    if (c != wanted[i]) return false;
  }
  return true;
}

// The start of the next line at or after `from` that reads `wanted`, or npos.
std::size_t find_line(std::string_view text, std::string_view wanted, std::size_t from) {
  for (std::size_t at = from; at < text.size(); at = line_end(text, at)) {
    if (is_line(text.substr(at, line_end(text, at) - at), wanted)) return at;
  }
  return std::string_view::npos;
}

// The block's content lines unfolded (a line that begins with a space or a tab continues the
// one before), without their line ends.
std::vector<std::string> unfolded(std::string_view block) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < block.size(); at = line_end(block, at)) {
    std::string_view line = without_line_end(block.substr(at, line_end(block, at) - at));
    if (!lines.empty() && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

// A property line's name, upper-cased, and its value: after the first colon outside quotes.
struct Property {
  std::string name;
  std::string_view value;
};
std::optional<Property> property_of(std::string_view line) {
  const std::size_t name_end = line.find_first_of(";:");
  if (name_end == std::string_view::npos) return std::nullopt;
  bool quoted = false;
  for (std::size_t i = name_end; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return Property{base::text::upper(line.substr(0, name_end)), line.substr(i + 1)};
  }
  return std::nullopt;
}

std::optional<int> day_of(std::string_view value) {
  if (value.size() < 8) return std::nullopt;
  int day = 0;
  for (char c : value.substr(0, 8)) {
    if (c < '0' || c > '9') return std::nullopt;
    day = day * 10 + (c - '0');
  }
  return day;
}

bool may_reach(std::string_view block, DayRange days) {
  std::optional<int> start, end;
  int starts = 0, ends = 0, depth = 0;
  for (const std::string& line : unfolded(block)) {
    std::optional<Property> p = property_of(line);
    if (!p) continue;
    if (p->name == "BEGIN") ++depth;
    if (p->name == "END") --depth;
    if (depth != 1) continue;  // the properties of an alarm within are not the event's
    if (p->name == "RRULE" || p->name == "RDATE" || p->name == "RECURRENCE-ID") return true;
    if (p->name == "DTSTART") ++starts, start = day_of(p->value);
    if (p->name == "DTEND") ++ends, end = day_of(p->value);
  }
  if (starts != 1 || ends != 1 || !start || !end) return true;
  return *start <= days.last && *end >= days.first;
}

}  // namespace

std::string events_reaching(std::string_view text, DayRange days) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = find_line(text, "BEGIN:VEVENT", at);
    const std::size_t end = begin == std::string_view::npos ? begin : find_line(text, "END:VEVENT", line_end(text, begin));
    if (end == std::string_view::npos) break;
    const std::size_t after = line_end(text, end);
    kept.append(text.substr(at, begin - at));
    const std::string_view event = text.substr(begin, after - begin);
    if (may_reach(event, days)) kept.append(event);
    at = after;
  }
  kept.append(text.substr(at));
  return kept;
}

}  // namespace platform::ics
