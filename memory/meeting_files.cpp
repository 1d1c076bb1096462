#include "memory/meeting_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/regex.h"
#include "base/text.h"

namespace memory::meetings {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr std::string_view TRANSCRIPT = " transcript.txt";
constexpr std::string_view NOTES = " notes.md";
constexpr std::string_view MARKER = " recording";

const base::Regex& stamp() {
  static const base::Regex re(STAMP);
  return re;
}

// The base paths of the files in the meetings folder whose names end with `suffix`, sorted.
std::vector<fs::path> bases_ending(std::string_view suffix) {
  std::vector<fs::path> bases;
  std::error_code ec;
  const fs::path dir = MEETINGS_DIR();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix))
      bases.push_back(dir / name.substr(0, name.size() - suffix.size()));
  }
  if (ec) return {};
  std::sort(bases.begin(), bases.end());
  return bases;
}

// A line as a preview: no stamp, no bold marks, no list or heading marks round it.
std::string preview_line(std::string_view line) {
  std::string out(line);
  if (auto m = stamp().match(out)) out.erase(0, m->end());
  out = text::replace_all(out, "**", "");
  return text::strip_chars(out, " \t-*#\u2022");
}

std::optional<double> parsed_local(const std::string& name, const char* format) {
  std::tm tm{};
  const char* end = strptime(name.c_str(), format, &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<double>(t);
}

}  // namespace

fs::path MEETINGS_DIR() { return base::files::home() / "Documents" / "Kelbrin Meetings"; }

std::string base_name(double epoch) { return base::format_local(epoch, "%Y-%m-%d %H.%M.%S"); }

MeetingPaths meeting_paths(const fs::path& base) {
  const std::string b = base.string();
  return {b + std::string(TRANSCRIPT), b + std::string(NOTES), b + std::string(MARKER)};
}

std::vector<fs::path> list_meetings() {
  auto bases = bases_ending(TRANSCRIPT);
  std::reverse(bases.begin(), bases.end());
  return bases;
}

std::vector<fs::path> interrupted_meetings() { return bases_ending(MARKER); }

std::pair<std::string, std::string> split_title(std::string_view notes) {
  const std::string trimmed = text::strip(notes);
  const std::size_t line_end = trimmed.find('\n');
  const std::string first = trimmed.substr(0, line_end);
  static const base::Regex heading(R"re(^#+\s)re");
  if (!heading.match(first)) return {"", trimmed};
  std::string title = text::lstrip(first);
  title.erase(0, title.find_first_not_of('#'));
  title = text::strip(text::replace_all(title, "**", ""));
  const std::string rest = line_end == std::string::npos ? "" : text::strip(trimmed.substr(line_end + 1));
  return {title, rest};
}

std::string meeting_title(const fs::path& base) {
  auto notes = base::files::read(meeting_paths(base).notes);
  return notes ? split_title(*notes).first : "";
}

std::string meeting_preview(const fs::path& base) {
  const MeetingPaths paths = meeting_paths(base);
  auto first_long_line = [](const std::vector<std::string>& lines, std::size_t from) -> std::string {
    for (std::size_t i = from; i < lines.size(); ++i) {
      std::string line = preview_line(lines[i]);
      if (text::split_ws(line).size() >= 4) return line;
    }
    return "";
  };
  if (auto notes = base::files::read(paths.notes)) {
    std::string found = first_long_line(text::split(*notes, "\n"), 0);
    if (!found.empty()) return found;
  }
  if (auto transcript = base::files::read(paths.transcript))
    return first_long_line(text::split(*transcript, "\n"), 1);
  return "";
}

std::string clock(double seconds) {
  const long whole = static_cast<long>(std::max(0.0, std::floor(seconds)));
  const long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  if (h > 0) return fmt::format("{}:{:02}:{:02}", h, m, s);
  return fmt::format("{:02}:{:02}", m, s);
}

std::string without_stamps(std::string_view transcript) {
  static const base::Regex stamps(STAMP, base::re::MULTILINE);
  return stamps.sub(transcript, "");
}

namespace detail {

double _meeting_time(const fs::path& base) {
  const std::string name = base.filename().string();
  if (auto t = parsed_local(name, "%Y-%m-%d %H.%M.%S")) return *t;
  if (auto t = parsed_local(name, "%Y-%m-%d %H.%M")) return *t;
  struct stat st {};
  if (::stat(meeting_paths(base).transcript.c_str(), &st) == 0)
    return static_cast<double>(st.st_ctim.tv_sec) + st.st_ctim.tv_nsec / 1e9;
  return 0;
}

}  // namespace detail
}  // namespace memory::meetings
