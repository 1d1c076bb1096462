#include "agent/nudges.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "agent/apple_helper.h"
#include "agent/calendar_events.h"
#include "agent/chat_control.h"
#include "agent/memory_lines.h"
#include "agent/nudge_rules.h"
#include "agent/short_text.h"
#include "base/clock.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/day_counts.h"
#include "core/notices.h"
#include "core/permission_report.h"
#include "core/settings.h"
#include "core/usage.h"
#include "core/windows.h"
#include "memory/actions.h"
#include "memory/meeting_files.h"
#include "memory/meetings.h"
#include "memory/memory.h"
#include "memory/told_once.h"

namespace agent {
namespace text = base::text;
using base::Json;
using core::TextControl;

namespace {

constexpr double LEAVE_LOOK = 10800;        // seconds ahead the leave-by check looks
constexpr double RECORD_NEAR = 300;         // seconds either side of a start the record offer comes
constexpr double FOLLOW_WINDOW = 900;       // seconds round a recording's start its event is looked for
constexpr double ADMIN_HOURS = 2;           // hours of notifications the heads-up reads
constexpr int ADMIN_NOTIFICATIONS = 60;
constexpr double DATES_FIRST_LOOK = 3600;   // seconds back the first dates look reads
constexpr double DATES_TIMEOUT = 60;
constexpr std::size_t TOLD_ROOM = 8000;     // characters of a text put to the model
constexpr std::size_t DATES_ROOM = 6000;
constexpr std::size_t PERSON_ROOM = 2000;   // of what is known of one person
constexpr std::size_t PEOPLE_TOLD = 4;
constexpr int PROMISE_DAYS = 2;
constexpr std::size_t MAIL_KEYED = 300;     // characters of a mail record its key is made of
constexpr std::size_t KEY_DIGITS = 16;

std::vector<std::string> names(const Json& event, const char* key) {
  std::vector<std::string> listed;
  const auto found = event.find(key);
  if (found == event.end() || !found->is_array()) return listed;
  for (const Json& name : *found)
    if (name.is_string() && !name.get<std::string>().empty()) listed.push_back(name.get<std::string>());
  return listed;
}

// An event one can be at: timed, accepted and busy.
bool attended(const Json& event) { return !event_flag(event, "allDay") && !event_flag(event, "declined") && !event_flag(event, "free"); }

std::string clock_time(double epoch) { return base::format_local(epoch, "%H:%M"); }

bool capped() { return core::setting_text("vendor") != "apple" && core::over_cap(); }

std::string short_sha1(std::string_view said) { return base::digest::sha1_hex(said).substr(0, KEY_DIGITS); }

// The helper's tool run with nobody to ask.
std::string unasked_helper_run(const std::string& name, const Json& arguments, const std::string& message = "") {
  ToolRunState state;
  return _apple_tool(name, arguments, message, {}, {}, state);
}

bool told_before(const std::string& key) { return memory::_load_nudges().contains(key); }

// The full name of the computer's user, its first comma-separated part.
std::string account_name() {
  const passwd* user = getpwuid(getuid());
  if (!user || !user->pw_gecos) return "";
  const std::string gecos = user->pw_gecos;
  return text::strip(gecos.substr(0, gecos.find(',')));
}

}  // namespace

void nudge(TextControl& c, const std::string& title, const std::string& said, const std::string& meeting_link) {
  auto told = c.shallow_copy(false);
  const std::string chat_id = core::new_chat_id();
  told->chat.with([&](core::ChatState& s) {
    s = core::ChatState{};
    s.chat_id = chat_id;
    s.chat_title = title;
    s.chat->push_back({title, said, ""});
  });
  save_chat(*told);
  core::backend().notices().notify(title, said, Json(chat_id), meeting_link);
  memory::actions::log("nudge", Json{{"title", title}}, said);
}

void nudge_model(TextControl& c, const std::string& title, std::string_view prompt, const std::string& said,
                 const std::string& details, const std::string& meeting_link) {
  if (capped()) return;
  core::ReviseCall call;
  call.prompt = std::string(prompt);
  const std::string answer =
      text::strip(c.services().revise(said, *core::settings(),
                                      core::backend().application().load_api_key(), call));
  static const base::Regex nothing(R"((?i)\W*NOTHING\W*)");
  if (answer.empty() || nothing.fullmatch(answer)) return;
  nudge(c, title, details.empty() ? answer : details + "\n" + answer, meeting_link);
}

void nudge_leave(TextControl& c) {
  if (!memory::nudge_on("leave") || !core::granted("Location")) return;
  const double now = base::clock().time();
  const auto events = calendar_events(now, now + LEAVE_LOOK, false);
  if (!events) return;
  const std::string mode = travel_mode(c.services().facts());
  for (const Json& event : *events) {
    const std::string place = text::strip(event_text(event, "location"));
    if (!event.is_object() || !attended(event) || !_physical(place)) continue;
    const double start = event_number(event, "start");
    const std::string key = "leave:" + place + ":" + base::local_day_key(start);
    if (told_before(key)) continue;
    const std::optional<int> minutes = travel_minutes(unasked_helper_run("getDirections", {{"to", place}, {"mode", mode}}, place));
    const std::optional<double> leave = leave_by(event, minutes, base::clock().time());
    if (!leave || !memory::nudge_once(key)) continue;
    const std::string title = event_text(event, "title");
    const std::string how = mode == "driving" ? "with traffic now." : mode == "transit" ? "by public transport now." : "on foot.";
    nudge(c, "🚗 Leave by " + clock_time(*leave),
          "Leave by " + clock_time(*leave) + " for " + (title.empty() ? "your meeting" : title) + " at " +
              clock_time(start) + ", " + place + ": " + std::to_string(*minutes) + " min " + how);
  }
}

void nudge_meetings(TextControl& c) {
  const double now = base::clock().time();
  const auto events = calendar_events(now - NUDGE_EVERY, now + PREP_AHEAD, false);
  if (!events) return;
  static const base::Regex online{ONLINE};
  const bool hebrew = core::setting_text("language") == "he";
  for (const Json& event : *events) {
    if (!event.is_object() || !attended(event)) continue;
    const double start = event_number(event, "start");
    const std::string key = event_text(event, "id") + ":" + base::dump(event.value("start", Json(0)));
    const auto [details, join] = meeting_details(event);
    const std::string title = event_text(event, "title");
    const std::vector<std::string> people = names(event, "attendees");
    if (!people.empty() && start > now && memory::nudge_on("prep") && memory::nudge_once("prep:" + key)) {
      std::vector<std::string> known;
      for (std::size_t i = 0; i < people.size() && i < PEOPLE_TOLD; ++i)
        known.push_back("About " + people[i] + ":\n" + about_person(people[i], {}, PERSON_ROOM));
      const std::string said = "The meeting: " + title + ", with " + text::join(people, ", ") + "\n\n" +
                               text::join(known, "\n");
      nudge_model(c, "📋 " + (title.empty() ? "Meeting" : title) + " at " + clock_time(start), PREP_PROMPT,
                  cut(said, TOLD_ROOM), details, join);
    }
    const bool is_online = !join.empty() || online.contains(event_text(event, "location")) ||
                           online.contains(event_text(event, "url")) || online.contains(event_text(event, "notes"));
    core::Backend& backend = core::backend();
    if (is_online && std::abs(start - now) <= RECORD_NEAR && !c.meeting.get() && memory::nudge_on("record") &&
        backend.offers(core::Op::offer) && memory::nudge_once("record:" + key)) {
      const std::string named = title.empty() ? (hebrew ? "פגישה" : "Meeting") : title;
      const std::string asked = hebrew ? "להקליט ולסכם את הפגישה?"
                                       : "Record it, and get its summary and a follow-up email after?";
      auto self = c.shared_from_this();
      backend.notices().offer("🎙 " + named, details.empty() ? asked : details + "\n" + asked, hebrew ? "הקלט" : "Record",
                    [self] { memory::meetings::toggle_meeting(*self); }, join);
    }
  }
}

void follow_up(TextControl& c, const std::filesystem::path& base) {
  const std::optional<double> began = local_epoch(base.filename().string(), "%Y-%m-%d %H.%M.%S");
  const std::optional<std::string> notes = base::files::read(memory::meetings::meeting_paths(base).notes);
  if (!began || !notes) return;
  const auto events = calendar_events(*began - FOLLOW_WINDOW, *began + FOLLOW_WINDOW, false);
  if (!events) return;
  const Json* met = nullptr;
  for (const Json& event : *events) {
    if (!event.is_object() || names(event, "attendees").empty() || event_flag(event, "allDay")) continue;
    if (*began >= event_number(event, "start") - FOLLOW_WINDOW && *began < event_number(event, "end")) {
      met = &event;
      break;
    }
  }
  if (!met || !memory::nudge_on("follow_up") || capped()) return;
  const std::string title = event_text(*met, "title");
  const std::vector<std::string> people = names(*met, "attendees");
  const std::string name = account_name();
  core::ReviseCall call;
  call.prompt = fmt::format(fmt::runtime(FOLLOW_UP_PROMPT),
                            fmt::arg("meeting", "\"" + title + "\" with " + text::join(people, ", ")),
                            fmt::arg("name", name.empty() ? "with the user's first name" : name));
  const std::string draft =
      text::strip(c.services().revise(*notes, *core::settings(),
                                      core::backend().application().load_api_key(), call));
  if (draft.empty()) return;
  std::vector<std::string> to = names(*met, "emails");
  if (to.empty()) to = people;
  nudge(c, "✉️ Follow up: " + (title.empty() ? "meeting" : title),
        draft + "\n\n*To: " + text::join(to, ", ") + ". Say \"send it\" to send.*");
}

void nudge_admin(TextControl& c) {
  if (!memory::nudge_on("admin")) return;
  static const base::Regex admin{ADMIN_WORDS};
  std::vector<std::string> lines;
  for (const memory::Notification& n : memory::notifications("", ADMIN_HOURS, ADMIN_NOTIFICATIONS)) {
    if (!admin.contains(n.title + " " + n.text)) continue;
    const std::string key = "note:" + short_sha1(n.app + "|" + n.title + "|" + n.text + "|" + fmt::format("{}", n.ts));
    if (memory::nudge_once(key)) lines.push_back(n.app + " · " + n.title + ": " + n.text);
  }
  if (core::granted("Mail")) {
    static const base::Regex blank_lines(R"(\n\s*\n)");
    for (const std::string& record : blank_lines.split(unasked_helper_run("getEmails", {{"unread", true}}))) {
      const std::string mail = text::strip(record);
      if (mail.empty() || !admin.contains(mail)) continue;
      if (memory::nudge_once("mail:" + short_sha1(text::slice(mail, 0, MAIL_KEYED)))) lines.push_back(mail);
    }
  }
  if (lines.empty()) return;
  nudge_model(c, "📌 Heads up", ADMIN_PROMPT, cut(text::join(lines, "\n"), TOLD_ROOM));
}

void nudge_dates(TextControl& c) {
  const double now = base::clock().time();
  const double since = c.dates_since.with([&](std::optional<double>& last) {
    const double from = last.value_or(now - DATES_FIRST_LOOK);
    last = now;
    return from;
  });
  core::Backend& backend = core::backend();
  if (!memory::nudge_on("dates") || !backend.offers(core::Op::add_event) || !backend.offers(core::Op::offer)) return;
  static const base::Regex hint{DATE_HINT};
  std::vector<std::string> lines;
  for (const core::MessageRow& row : memory::between(since, now)) {
    if (row.direction != "received" || !hint.contains(row.text)) continue;
    lines.push_back(base::format_local(row.ts, "%a %Y-%m-%d %H:%M") + " · " + row.app + " · " + row.channel +
                    " · " + row.sender + ": " + row.text);
  }
  if (lines.empty()) return;
  const std::string api_key = backend.application().load_api_key();
  if (core::setting_text("vendor") != "apple" &&
      (core::setting_text("url").empty() || api_key.empty() || core::over_cap()))
    return;
  core::ReviseCall call;
  call.prompt = fmt::format(fmt::runtime(DATES_PROMPT), fmt::arg("today", base::format_local(now, "%A %Y-%m-%d")));
  call.timeout = DATES_TIMEOUT;
  const std::string answer = c.services().revise(cut(text::join(lines, "\n"), DATES_ROOM), *core::settings(), api_key, call);
  for (const FoundDate& found : dates_found(answer, base::clock().time())) {
    if (!memory::nudge_once("date:" + found.title + ":" + fmt::format("{}", static_cast<long long>(found.start)))) continue;
    backend.notices().offer("📅 " + found.title,
                  base::format_local(found.start, "%a %d/%m %H:%M") + (found.place.empty() ? "" : " · " + found.place),
                  "Add to Calendar", [found] {
                    core::backend().chat_data().add_event(found.title, found.start, found.minutes, found.place);
                    core::tally("event");
                  });
  }
}

void nudge_promises(TextControl& c) {
  const double now = base::clock().time();
  if (base::local_tm(now).tm_hour < PROMISES_AT || !core::setting_on("remember_messages") ||
      !memory::nudge_on("promises") || !memory::nudge_once("promises:" + base::local_day_key(now)))
    return;
  std::vector<std::string> told;
  for (const memory::Promise& p : memory::promises(PROMISE_DAYS)) {
    std::string said = p.app + " · " + p.channel + ": " + p.text + "\n";
    for (const memory::ChatLine& line : p.before)
      said += "  answering " + (line.sender.empty() ? line.direction : line.sender) + ": " + line.text + "\n";
    std::vector<std::string> after;
    for (const memory::ChatLine& line : p.after) after.push_back("  then " + line.direction + ": " + line.text);
    told.push_back(said + text::join(after, "\n"));
  }
  if (told.empty()) return;
  nudge_model(c, "🤝 Promises", PROMISES_PROMPT, cut(text::join(told, "\n\n"), TOLD_ROOM));
}

void nudge_setup(TextControl&) {
  core::Backend& backend = core::backend();
  if (!backend.offers(core::Op::offer) || !memory::nudge_on("tips")) return;
  const bool some_off = std::any_of(SETUP_SETTINGS.begin(), SETUP_SETTINGS.end(),
                                    [](std::string_view key) { return !core::setting_on(key); });
  if (!some_off || !memory::nudge_once("tip:setup")) return;
  core::Windows& windows = backend.windows();
  backend.notices().offer("💡 " + windows.tr("Get more from Orvessa"), windows.tr(std::string(SETUP_SAID)),
                windows.tr("Turn On"), [] {
    Json on = Json::object();
    for (std::string_view key : SETUP_SETTINGS) on[std::string(key)] = true;
    core::save_config_or_log(on);
  });
}

void nudge_loop(TextControl& c) {
  const auto check = [&c](const char* name, void (*run)(TextControl&)) {
    try {
      run(c);
    } catch (const std::exception& e) {
      base::log::failed(std::string("Nudging failed (") + name + ")", e);
    }
  };
  for (long pass = 0; !c.stopped_during(NUDGE_EVERY); ++pass) {
    if (c.paused || !core::setting_on("nudges")) continue;
    check("leave", nudge_leave);
    check("meetings", nudge_meetings);
    if (pass % 3 == 0) {
      check("admin", nudge_admin);
      check("dates", nudge_dates);
    }
    if (pass == 2) check("setup", nudge_setup);
    check("promises", nudge_promises);
  }
}

}  // namespace agent
