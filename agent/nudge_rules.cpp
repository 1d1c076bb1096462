#include "agent/nudge_rules.h"

#include <time.h>

#include <algorithm>
#include <ctime>

#include "agent/calendar_events.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/html_tokenizer.h"

namespace agent {
namespace text = base::text;

namespace {

constexpr int LEAST_TRAVEL = 5;      // minutes of travel worth a nudge
constexpr double LEAVE_SLACK = 300;  // seconds left spare before the travel
constexpr int LEAST_MINUTES = 5;
constexpr int MOST_MINUTES = 1440;
constexpr int DEFAULT_MINUTES = 60;

std::string field(const base::Json& event, const char* key) {
  const auto found = event.find(key);
  if (found == event.end() || !found->is_string()) return "";
  return text::strip(core::html_unescape(found->get<std::string>()));
}


const base::Regex& web_address() {
  static const base::Regex r(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s<>"']+)");
  return r;
}

// A web address, or a bare one made of a join domain (any subdomain) and a path that does not
// follow a letter, digit, underscore, full stop, slash, at sign or hyphen.
const base::Regex& link_or_join() {
  static const base::Regex r = [] {
    std::vector<std::string> domains;
    for (const MeetingDomain& d : JOIN_DOMAINS) domains.push_back(base::regex_escape(d.domain));
    return base::Regex(R"((?i)(?<scheme>[a-z][a-z0-9+.\-]*://[^\s<>"']+)|(?<![\w./@\-])(?:[a-z0-9\-]+\.)*(?:)" +
                       text::join(domains, "|") + R"()/[^\s<>"']*)");
  }();
  return r;
}

std::string host_of(const std::string& link) {
  const std::size_t from = link.find("://");
  const std::string rest = from == std::string::npos ? link : link.substr(from + 3);
  return text::lower(rest.substr(0, rest.find_first_of("/:?#")));
}

bool joins(const std::string& link) {
  const std::string host = host_of(link);
  return std::any_of(JOIN_DOMAINS.begin(), JOIN_DOMAINS.end(), [&](const MeetingDomain& d) {
    return host == d.domain || host.ends_with("." + std::string(d.domain));
  });
}

std::optional<int> whole_number(const std::string& piece) {
  if (piece.empty() || piece.size() > 9 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(piece);
}

}  // namespace

std::optional<double> local_epoch(const std::string& written, const char* format) {
  std::tm tm{};
  const char* end = strptime(written.c_str(), format, &tm);
  if (!end || *end != '\0') return std::nullopt;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<double>(t);
}

std::string travel_mode(const std::vector<std::string>& facts) {
  static const base::Regex transit(R"(\bbus\b|\btrain\b|transit|public transport|אוטובוס|רכבת|תחבורה ציבורית)");
  static const base::Regex walking(R"(\bwalk|on foot|ברגל|הליכה)");
  const std::string told = text::lower(text::join(facts, "\n"));
  if (transit.contains(told)) return "transit";
  if (walking.contains(told)) return "walking";
  return "driving";
}

bool _physical(std::string_view location) {
  static const base::Regex not_a_place(R"((?i)[a-z][a-z0-9+.\-]*://|zoom|teams|webex|online|\bcall\b|meet\.google\.com)");
  const std::string place = text::strip(location);
  return !place.empty() && !not_a_place.contains(place);
}

std::optional<double> leave_by(const base::Json& event, std::optional<int> minutes, double now) {
  const double start = event_number(event, "start");
  if (!minutes || *minutes < LEAST_TRAVEL || start <= now) return std::nullopt;
  const double leave = start - *minutes * 60.0 - LEAVE_SLACK;
  if (now < leave - LEAVE_AHEAD) return std::nullopt;
  return leave;
}

std::pair<std::string, std::string> meeting_details(const base::Json& event) {
  const std::string location = field(event, "location");
  const std::string url = field(event, "url");
  std::string join;
  for (const std::string& part : {location, url, field(event, "notes")}) {
    for (const base::Match& m : link_or_join().find_all(part)) {
      std::string link = text::rstrip(m.group());
      while (!link.empty() && std::string_view(".,;:!?)>]}").find(link.back()) != std::string_view::npos) link.pop_back();
      if (!m.matched("scheme")) link = "https://" + link;
      if (joins(link)) {
        join = link;
        break;
      }
    }
    if (!join.empty()) break;
  }
  if (join.empty() && web_address().fullmatch(url)) join = url;
  std::vector<std::string> details;
  if (!location.empty()) details.push_back(location);
  if (!join.empty() && location.find(join) == std::string::npos) details.push_back(join);
  return {text::join(details, "\n"), join};
}

std::optional<int> travel_minutes(std::string_view directions) {
  static const base::Regex minutes(R"(: [^\n]*?(\d+) (?:min|דקות))");
  const auto found = minutes.search(directions);
  if (!found) return std::nullopt;
  return whole_number(found->group(1));
}

std::vector<FoundDate> dates_found(const std::string& answer, double now) {
  std::vector<FoundDate> found;
  for (const std::string& line : text::split(answer, "\n")) {
    std::vector<std::string> pieces;
    for (const std::string& piece : text::split(line, "|")) pieces.push_back(text::strip(piece));
    if (pieces.size() < 3) continue;
    const std::optional<double> start = local_epoch(pieces[0], "%Y-%m-%d %H:%M");
    const std::optional<int> minutes = pieces[1].empty() ? DEFAULT_MINUTES : whole_number(pieces[1]);
    if (!start || !minutes || *start <= now || pieces[2].empty()) continue;
    found.push_back({*start, std::clamp(*minutes, LEAST_MINUTES, MOST_MINUTES), pieces[2],
                     pieces.size() > 3 ? pieces[3] : ""});
  }
  return found;
}

}  // namespace agent
