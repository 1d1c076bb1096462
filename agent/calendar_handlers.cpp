#include "agent/calendar_handlers.h"

#include <algorithm>
#include <stdexcept>

#include "agent/acting_rules.h"
#include "agent/calendar_events.h"
#include "agent/free_slots.h"
#include "agent/helper_tool.h"
#include "agent/invite_ics.h"
#include "agent/local_dates.h"
#include "agent/tool_arguments.h"
#include "base/clock.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/memory.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

constexpr std::string_view NO_ADDRESSES = "Not sent: give their email addresses (findContact for them).";

const base::Regex& TIME_OF_DAY() {
  static const base::Regex pattern(R"re([0-9]{1,2}:[0-9]{2})re");
  return pattern;
}

const base::Regex& ADDRESS() {
  static const base::Regex pattern(R"re([^@\s]+@[^@\s]+\.[^@\s]+)re");
  return pattern;
}

const base::Regex& ADDRESS_BREAKS() {
  static const base::Regex pattern(R"re([,;\s]+)re");
  return pattern;
}

ToolResult find_free_time(const SharedTurn& turn, const Json& arguments, const Status& status) {
  const std::string said = text_arg(arguments, "day");
  const std::string day = text::lower(text::strip(said));
  std::optional<core::Date> first;
  if (day == "today") {
    first = core::local_today();
  } else if (day == "tomorrow") {
    first = core::Date(std::chrono::sys_days(core::local_today()) + std::chrono::days(1));
  } else {
    first = iso_day(day);
  }
  if (!first) return "No day " + said + ": YYYY-MM-DD, today or tomorrow";
  const int days = static_cast<int>(std::clamp(number_or(arguments, "days", 1), 1L, static_cast<long>(FREE_DAYS_MOST)));
  const int minutes = static_cast<int>(std::max(number_or(arguments, "minutes", 30), 5L));
  std::string earliest = text_arg(arguments, "earliest");
  std::string latest = text_arg(arguments, "latest");
  if (earliest.empty()) earliest = "09:00";
  if (latest.empty()) latest = "18:00";
  if (!TIME_OF_DAY().fullmatch(earliest) || !TIME_OF_DAY().fullmatch(latest)) return "earliest and latest like 09:00";
  show(status, turn->say("Reading your calendar…", "קורא את היומן…"));
  const double start = day_start(*first);
  const std::optional<Json> events = calendar_events(start, start + days * 86400.0);
  if (!events) return "Failed to read the calendar.";
  std::vector<Slot> slots;
  try {
    slots = free_slots(*events, *first, days, minutes, earliest, latest);
  } catch (const std::invalid_argument&) {
    return "earliest and latest like 09:00";
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < slots.size() && i < SLOTS_SHOWN; ++i) {
    lines.push_back(base::format_local(slots[i].first, "%a %Y-%m-%d %H:%M") + "–" +
                    base::format_local(slots[i].second, "%H:%M"));
  }
  return lines.empty() ? "No free time then." : text::join(lines, "\n");
}

// The invitation identity a title keeps: the same uid for every send, the next sequence.
std::pair<std::string, long> invite_identity(const Json& invites, const std::string& title) {
  const auto kept = invites.find(title);
  if (kept != invites.end() && kept->is_array() && kept->size() == 2 && (*kept)[0].is_string() &&
      (*kept)[1].is_number_integer()) {
    return {(*kept)[0].get<std::string>(), (*kept)[1].get<long>() + 1};
  }
  const auto nanoseconds = static_cast<long long>(base::clock().time() * 1e9);
  return {std::to_string(nanoseconds) + "@kelbrin", 0};
}

void keep_invite(const std::string& title, const std::string& uid, long sequence) {
  Json invites = core::load_config().value("invites", Json::object());
  if (!invites.is_object()) invites = Json::object();
  invites[title] = Json::array({uid, sequence});  // a title met before keeps its place
  while (invites.size() > INVITES_KEPT) invites.erase(invites.begin());
  // The invitation went: a failed note is logged and the next send starts a new identity.
  core::save_config_or_log({{"invites", invites}});
}

ToolResult send_invite(const SharedTurn& turn, const Json& arguments, const Status& status) {
  std::vector<std::string> addresses;
  for (std::string& part : ADDRESS_BREAKS().split(text_arg(arguments, "to"))) {
    if (!part.empty()) addresses.push_back(std::move(part));
  }
  if (addresses.empty() ||
      std::any_of(addresses.begin(), addresses.end(), [](const std::string& a) { return !ADDRESS().fullmatch(a); })) {
    return std::string(NO_ADDRESSES);
  }
  const std::string title = text::strip(text_arg(arguments, "title"));
  const std::string location = text::strip(text_arg(arguments, "location"));
  const std::string note = text::strip(text_arg(arguments, "note"));
  const std::optional<double> start = local_moment(text::replace_all(text::strip(text_arg(arguments, "start")), "T", " "));
  if (!start) return "Not sent: start like 2026-10-28 14:00";
  const long minutes = std::max(number_or(arguments, "minutes", 30), 5L);
  const auto [uid, sequence] = invite_identity(core::load_config().value("invites", Json::object()), title);

  std::string body = note.empty() ? "" : note + "\n\n";
  body += base::format_local(*start, "%A %d %B %Y, %H:%M") + " (" + std::to_string(minutes) + " min)";
  if (!location.empty()) body += "\n" + location;
  const Json sent = {{"to", text::join(addresses, "\n")},
                     {"subject", title},
                     {"body", body},
                     {"ics", invite_ics(uid, title, *start, minutes, location, addresses, note, sequence)},
                     {"title", title},
                     {"start", *start},
                     {"minutes", minutes},
                     {"location", location}};
  std::string result = helper_tool(*turn, "sendInvite", sent, status);
  if (result.starts_with("Sent")) keep_invite(title, uid, sequence);
  return result;
}

// What the user said in this chat, what Orvessa knows of them and what they picked this turn:
// the only places a travel mode may come from.
std::string user_words(const TurnContext& turn) {
  std::vector<std::string> words{turn.said()};
  words.insert(words.end(), turn.earlier.begin(), turn.earlier.end());
  for (std::string& fact : memory::facts()) words.push_back(std::move(fact));
  for (const std::string& picked : turn.state->with([](const TurnFacts& facts) { return facts.picked; })) {
    words.push_back(picked);
  }
  return text::join(words, "\n");
}

ToolResult directions(const SharedTurn& turn, const Json& arguments, const Status& status) {
  Json asked = arguments.is_object() ? arguments : Json::object();
  // Models fill in a mode the user never chose; without one the helper uses the remembered
  // mode or asks.
  if (!TRAVEL_MODE().contains(user_words(*turn))) asked.erase("mode");
  return helper_tool(*turn, "getDirections", asked, status);
}

}  // namespace

const base::Regex& TRAVEL_MODE() {
  static const base::Regex pattern(
      R"re((?i)walk|on foot|ברגל|הליכה|ללכת|אלך|\bbus\b|train|transit|public transport|אוטובוס|רכבת|תחבורה ציבורית|drive|driving|\bcar\b|ברכב|במכונית|לנסוע|אסע|נוסע|רכב)re");
  return pattern;
}

void add_calendar_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("findFreeTime", [turn](const Json& arguments, const Status& status) {
    return find_free_time(turn, arguments, status);
  });
  tools.add_handler("sendInvite",
                    [turn](const Json& arguments, const Status& status) { return send_invite(turn, arguments, status); });
  // The on-device model runs its own directions tool inside the helper.
  if (turn->vendor != "apple") {
    tools.add_handler("getDirections",
                      [turn](const Json& arguments, const Status& status) { return directions(turn, arguments, status); });
  }
}

}  // namespace agent
