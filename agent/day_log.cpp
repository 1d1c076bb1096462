#include "agent/day_log.h"

#include <algorithm>
#include <map>
#include <set>

#include "agent/calendar_events.h"
#include "agent/local_dates.h"
#include "agent/nudge_rules.h"
#include "base/clock.h"
#include "base/text.h"
#include "core/day_counts.h"
#include "core/html_tokenizer.h"
#include "memory/gathering.h"
#include "memory/memory.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;
using Rows = std::vector<core::MessageRow>;

// Counts of things in the order each was first met, so that equal counts keep that order.
class FirstSeenCounts {
 public:
  int& operator[](const std::string& key) {
    const auto [it, added] = at_.try_emplace(key, order_.size());
    if (added) order_.push_back({key, 0});
    return order_[it->second].second;
  }
  // The most counted first, ties in first-seen order.
  std::vector<std::pair<std::string, int>> most(std::size_t room) const {
    std::vector<std::pair<std::string, int>> sorted = order_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (sorted.size() > room) sorted.resize(room);
    return sorted;
  }

 private:
  std::map<std::string, std::size_t> at_;
  std::vector<std::pair<std::string, int>> order_;
};

std::string section(const std::string& heading, const std::vector<std::string>& items) {
  if (items.empty()) return "";
  return heading + "\n" + text::join(items, "\n");
}

bool kept_source(const std::string& app) {
  return std::find(memory::KEPT_SOURCES.begin(), memory::KEPT_SOURCES.end(), app) != memory::KEPT_SOURCES.end();
}

std::vector<std::string> meetings(double start) {
  std::vector<std::string> items;
  const std::optional<Json> events = calendar_events(start, start + 86400);
  if (!events) return items;
  for (const Json& event : *events) {
    if (!event.is_object() || event_flag(event, "declined")) continue;
    const std::string when =
        event_flag(event, "allDay") ? "all day" : base::format_local(event_number(event, "start"), "%H:%M");
    items.push_back("- " + when + " " + event_text(event, "title") + " · " + meeting_place(event));
  }
  return items;
}

std::vector<std::string> recorded(const Rows& rows) {
  std::set<std::string> titles;
  for (const auto& row : rows) {
    if (row.app == "Meeting") titles.insert(row.channel);
  }
  std::vector<std::string> items;
  for (const std::string& title : titles) items.push_back("- " + title);
  return items;
}

std::vector<std::string> chats(const Rows& rows) {
  FirstSeenCounts totals;
  std::map<std::string, int> sent;
  std::map<std::string, std::pair<std::string, std::string>> named;
  for (const auto& row : rows) {
    if (kept_source(row.app) || (row.direction != "sent" && row.direction != "received")) continue;
    // A separator no app or chat name holds keeps "a·b" + "c" apart from "a" + "b·c".
    const std::string key = row.app + '\0' + row.channel;
    ++totals[key];
    named[key] = {row.app, row.channel};
    if (row.direction == "sent") ++sent[key];
  }
  std::vector<std::string> items;
  for (const auto& [key, total] : totals.most(CHATS_LISTED)) {
    const auto& [app, channel] = named[key];
    items.push_back("- " + app + " · " + channel + ": " + std::to_string(total) + " messages, " +
                    std::to_string(sent[key]) + " by the user");
  }
  return items;
}

std::vector<std::string> commits(const Rows& rows) {
  std::vector<std::string> items;
  for (const auto& row : rows) {
    if (row.app != "Git") continue;
    if (items.size() == COMMITS_LISTED) break;
    items.push_back("- " + base::format_local(row.ts, "%H:%M") + " " + row.channel + ": " + row.text);
  }
  return items;
}

std::vector<std::string> changes(const Rows& rows) {
  std::set<std::string> changed;
  for (const auto& row : rows) {
    if (row.app == "Notes") changed.insert("- Note: " + row.channel);
    if (row.app == "File") changed.insert("- File: " + row.channel);
  }
  std::vector<std::string> items(changed.begin(), changed.end());
  if (items.size() > CHANGES_LISTED) items.resize(CHANGES_LISTED);
  return items;
}

}  // namespace

namespace detail {

std::vector<std::string> _pages_visited(const Rows& rows) {
  FirstSeenCounts visits;
  for (const auto& row : rows) {
    if (row.app == "Browser") ++visits[row.text.substr(0, row.text.find('\n'))];
  }
  std::vector<std::string> items;
  for (const auto& [title, count] : visits.most(PAGES_LISTED)) {
    items.push_back("- " + title + (count > 1 ? " (" + std::to_string(count) + " times)" : ""));
  }
  return items;
}

}  // namespace detail

namespace {

std::vector<std::string> hours(double start) {
  const Json apps = core::_by_day(core::TIME_PATH()).value(base::local_day_key(start), Json::object());
  std::vector<std::pair<std::string, double>> spent;
  if (apps.is_object()) {
    for (const auto& [app, seconds] : apps.items()) {
      if (seconds.is_number()) spent.emplace_back(app, seconds.get<double>());
    }
  }
  std::stable_sort(spent.begin(), spent.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> items;
  for (std::size_t i = 0; i < spent.size() && i < APPS_LISTED; ++i) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", spent[i].second / 3600.0);
    items.push_back("- " + spent[i].first + ": " + shown + "h");
  }
  return items;
}

}  // namespace

std::string day_log(core::Date day) {
  const double start = day_start(day);
  const Rows rows = memory::between(start, start + 86400);
  std::vector<std::string> parts;
  for (std::string done : {section("## Meetings", meetings(start)), section("## Meetings recorded", recorded(rows)),
                           section("## Chats", chats(rows)), section("## Commits", commits(rows)),
                           section("## Notes and files changed", changes(rows)), section("## Pages visited", detail::_pages_visited(rows)),
                           section("## Hours in each app", hours(start))}) {
    if (!done.empty()) parts.push_back(std::move(done));
  }
  const std::string named = base::format_local(start, "%A %Y-%m-%d");
  if (parts.empty()) return "Nothing kept of " + named + ".";
  return "# " + named + "\n\n" + text::join(parts, "\n\n");
}

std::string meeting_place(const Json& event) {
  const std::string link = meeting_details(event).second;
  const std::string location = text::strip(core::html_unescape(event_text(event, "location")));
  std::vector<std::string> parts;
  if (!location.empty() && location != link) parts.push_back("Location: " + location);
  if (!link.empty()) parts.push_back("[Join meeting](" + link + ")");
  return parts.empty() ? "Location/link not specified" : text::join(parts, " · ");
}

}  // namespace agent
