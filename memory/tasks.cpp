#include "memory/tasks.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <tuple>

#include "base/clock.h"
#include "base/files.h"
#include "base/free_names.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/wall_clock.h"

namespace memory::tasks {
namespace {

namespace text = base::text;
using base::Json;

constexpr double HOUR = 3600;
constexpr double DAY = 86400;
constexpr int SOONEST_STEPS = 192;
constexpr int NEXT_RUN_DAYS = 8;
constexpr std::size_t EVENT_TEXT_MAX = 1000;

std::mutex _LOCK;

double now_or(std::optional<double> now) { return now ? *now : base::clock().time(); }

// ---- The file ----

struct Stored {
  std::vector<ScheduledTask> tasks;
  bool damaged = false;  // there, but unreadable or not a JSON array: kept before a write
};

Stored read_file() {
  Stored out;
  const auto path = TASKS_PATH();
  if (!base::files::exists(path)) return out;
  std::optional<std::string> raw = base::files::read(path);
  std::optional<Json> parsed = raw ? base::try_parse_json(*raw) : std::nullopt;
  if (!parsed || !parsed->is_array()) {
    // A file with nothing in it holds nothing to keep.
    out.damaged = !raw || !text::strip(*raw).empty();
    return out;
  }
  for (const Json& item : *parsed)
    if (auto task = ScheduledTask::from_json(item)) out.tasks.push_back(std::move(*task));
  return out;
}

void save(const std::vector<ScheduledTask>& tasks, const Stored& before) {
  const auto path = TASKS_PATH();
  if (before.damaged && base::files::exists(path)) {
    auto kept = base::files::set_aside(path);
    base::log::line("The tasks file could not be read; it is kept as " + kept.string());
  }
  Json list = Json::array();
  for (const ScheduledTask& t : tasks) list.push_back(t.to_json());
  base::files::write_atomic(path, base::dump(list, {.indent = 1, .ensure_ascii = false}), 0600);
}

ScheduledTask* find(std::vector<ScheduledTask>& tasks, long long number) {
  auto it = std::find_if(tasks.begin(), tasks.end(),
                         [&](const ScheduledTask& t) { return t.id == number; });
  return it == tasks.end() ? nullptr : &*it;
}

// ---- Wall-clock arithmetic ----

int weekday(double wall) {  // Monday 0; 1970-01-01 was a Thursday
  auto days = static_cast<long long>(std::floor(wall / DAY));
  return static_cast<int>(((days + 3) % 7 + 7) % 7);
}

double midnight(double wall) { return std::floor(wall / DAY) * DAY; }

double hour_start(double wall) { return std::floor(wall / HOUR) * HOUR; }

double hour_and_minute(double wall) {
  double seconds = wall - midnight(wall);
  return std::floor(seconds / 60) * 60;  // seconds zero
}

// The weekdays a repeat allows: every day, or those of a day list (a single key included).
std::set<int> allowed_days(std::string_view repeat) {
  std::set<int> days;
  if (repeat == "hourly" || repeat == "daily") {
    for (int d = 0; d < 7; ++d) days.insert(d);
    return days;
  }
  for (const std::string& key : text::split(repeat, ",")) {
    auto it = std::find(DAYS.begin(), DAYS.end(), key);
    if (it != DAYS.end()) days.insert(static_cast<int>(it - DAYS.begin()));
  }
  return days;
}

// ---- Reading a time ----

[[noreturn]] void no_time(const std::string& at) {
  throw TaskError("No time " + at + ": give it as YYYY-MM-DD HH:MM, or HH:MM");
}

int number(const base::Match& m, std::size_t group) {
  return m.matched(group) ? std::stoi(m.group(group)) : 0;
}

bool valid_date(int year, int month, int day) {
  static constexpr int LENGTHS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= LENGTHS[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A moment, and the wall-clock time it was given as.
struct Reading {
  double moment;
  double wall;
};

// An ISO 8601 date with an optional time and offset, as the user or the model writes it
// ("2026-01-01", "2026-01-01 07:30", "2026-01-01 07:30:00+02:00"), "T" already a blank. A time
// without an offset is local.
std::optional<Reading> read_iso(const std::string& at) {
  static const base::Regex ISO(
      R"re(([0-9]{4})-([0-9]{2})-([0-9]{2})(?: ([0-9]{2})(?::([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,6}))?)?)?(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?)re");
  auto m = ISO.fullmatch(at);
  if (!m) return std::nullopt;
  int year = number(*m, 1), month = number(*m, 2), day = number(*m, 3);
  int hour = number(*m, 4), minute = number(*m, 5), second = number(*m, 6);
  if (!valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  double seconds = base::wall_time(year, month, day, hour, minute, second);
  if (m->matched(7)) seconds += std::stod("0." + m->group(7));
  if (!m->matched(8)) return Reading{base::from_wall_clock(seconds), seconds};
  std::string offset = text::replace_all(m->group(8), ":", "");
  double moment = seconds;
  if (offset != "Z") {
    int hours = std::stoi(offset.substr(1, 2));
    int minutes = offset.size() > 3 ? std::stoi(offset.substr(3, 2)) : 0;
    if (hours > 23 || minutes > 59) return std::nullopt;
    double shift = hours * HOUR + minutes * 60;
    moment = offset[0] == '+' ? seconds - shift : seconds + shift;
  }
  return Reading{moment, base::wall_clock(moment)};
}

// "HH:MM" is today at that time, or tomorrow when that is not later than now; anything else
// is an ISO date and time.
Reading read_time(const std::string& at, double now) {
  static const base::Regex TIME_OF_DAY(R"re(([0-9]{1,2}):([0-9]{2}))re");
  if (auto m = TIME_OF_DAY.fullmatch(at)) {
    int hour = std::stoi(m->group(1));
    int minute = std::stoi(m->group(2));
    if (hour > 23 || minute > 59) no_time(at);
    double wall = midnight(base::wall_clock(now)) + hour * HOUR + minute * 60;
    if (base::from_wall_clock(wall) <= now) wall += DAY;
    return Reading{base::from_wall_clock(wall), wall};
  }
  if (auto read = read_iso(at)) return *read;
  no_time(at);
}

}  // namespace

std::filesystem::path TASKS_PATH() { return base::files::home() / ".kelbrin_tasks.json"; }

// ---- The record ----

Json ScheduledTask::to_json() const {
  Json out = {{"id", id},     {"task", task}, {"first", first}, {"repeat", repeat},
              {"next", next}, {"lang", lang}, {"apps", apps}};
  if (goal) out["goal"] = true;
  if (watch) out["watch"] = *watch;
  if (notes) out["notes"] = *notes;
  if (on) out["on"] = {{"kind", on->kind}, {"match", on->match}};
  if (paused) out["paused"] = *paused;
  if (last) out["last"] = *last;
  if (event) out["event"] = *event;
  if (ask) out["ask"] = *ask;
  return out;
}

std::optional<ScheduledTask> ScheduledTask::from_json(const Json& value) {
  if (!value.is_object() || !value.contains("next") || !value["next"].is_number())
    return std::nullopt;
  auto number = [&](const char* key, double fallback) {
    auto it = value.find(key);
    return it != value.end() && it->is_number() ? it->get<double>() : fallback;
  };
  auto string = [&](const char* key) -> std::optional<std::string> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto flag = [&](const char* key) -> std::optional<bool> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  ScheduledTask t;
  t.id = static_cast<long long>(number("id", 0));
  t.task = string("task").value_or("");
  t.first = number("first", 0);
  t.repeat = string("repeat").value_or("once");
  t.next = value["next"].get<double>();
  t.lang = string("lang").value_or("English");
  t.apps = flag("apps").value_or(false);
  t.goal = flag("goal").value_or(false);
  t.watch = string("watch");
  t.notes = string("notes");
  if (auto it = value.find("on"); it != value.end() && it->is_object()) {
    auto part = [&](const char* key) {
      auto p = it->find(key);
      return p != it->end() && p->is_string() ? p->get<std::string>() : std::string();
    };
    t.on = Trigger{part("kind"), part("match")};
  }
  t.paused = flag("paused");
  if (value.contains("last") && value["last"].is_number()) t.last = value["last"].get<double>();
  t.event = string("event");
  t.ask = string("ask");
  return t;
}

// ---- Phrases ----

std::optional<Trigger> event(std::string_view on) {
  std::size_t colon = on.find(':');
  std::string_view before = on.substr(0, colon);
  std::string_view words = colon == std::string_view::npos ? "" : on.substr(colon + 1);
  if (text::strip(before).empty()) return std::nullopt;
  Trigger trigger{text::lower(text::strip(before)), text::strip(words)};
  bool battery = trigger.kind == "battery";
  if (battery && trigger.match.ends_with("%")) {
    trigger.match.pop_back();
    trigger.match = text::strip(trigger.match);
  }
  bool known = std::any_of(EVENTS.begin(), EVENTS.end(),
                           [&](const EventKind& e) { return e.kind == trigger.kind; });
  bool digits = !trigger.match.empty() &&
                std::all_of(trigger.match.begin(), trigger.match.end(),
                            [](char c) { return c >= '0' && c <= '9'; });
  if (!known || trigger.match.empty() || (battery && !digits))
    throw TaskError(
        "when_event is message:<words>, download:<words> or battery:<percent>, like message:Dana");
  return trigger;
}

std::string _repeat(std::string_view asked_phrase) {
  static const std::pair<const char*, base::Regex> WHOLE[] = {
      {"daily",
       base::Regex(
           R"re((?:every|each)\s*(?:day|morning|evening|night|afternoon)|everyday|nightly|day)re")},
      {"hourly", base::Regex(R"re((?:every|each)\s*hour|hour)re")},
      {"weekly", base::Regex(R"re((?:every|each)\s*week|week)re")},
      {"once", base::Regex(R"re(one\s*time|never|no)re")},
  };
  static const base::Regex FILLER(R"re(\b(?:every|each|on)\b|s\b)re");
  static const base::Regex SEPARATOR(R"re(\s*(?:,|\band\b|&)\s*|\s+)re");
  std::string asked = text::lower(text::strip(asked_phrase));
  if (asked.empty()) asked = "once";
  for (const auto& [kept, pattern] : WHOLE)
    if (pattern.fullmatch(asked)) return kept;
  std::string list = SEPARATOR.sub(text::strip(FILLER.sub(asked, "")), ",");
  if (list == "once" || list == "hourly" || list == "daily" || list == "weekly") return list;
  std::vector<std::string> days;
  for (const std::string& piece : text::split(list, ",")) {
    if (piece.empty()) continue;
    days.push_back(text::slice(piece, 0, 3));
  }
  bool all_days = !days.empty() && std::all_of(days.begin(), days.end(), [](const std::string& d) {
    return std::find(DAYS.begin(), DAYS.end(), d) != DAYS.end();
  });
  if (!all_days)
    throw TaskError("No repeat " + asked +
                    ": once, hourly, daily, weekly, or days like sun,mon,tue,wed,thu");
  return text::join(days, ",");
}

// ---- Times ----

std::optional<double> next_run(double first, std::string_view repeat, double after) {
  if (repeat == "once") return std::nullopt;
  double first_wall = base::wall_clock(first);
  if (repeat == "hourly") {
    double hours = std::floor((base::wall_clock(after) - first_wall) / HOUR) + 1;
    return base::from_wall_clock(first_wall + std::max(1.0, hours) * HOUR);
  }
  std::set<int> days =
      repeat == "weekly" ? std::set<int>{weekday(first_wall)} : allowed_days(repeat);
  double day = midnight(base::wall_clock(std::max(after, first)));
  double time_of_day = hour_and_minute(first_wall);
  for (int step = 0; step < NEXT_RUN_DAYS; ++step, day += DAY) {
    double wall = day + time_of_day;
    double moment = base::from_wall_clock(wall);
    if (moment > after && days.count(weekday(wall))) return moment;
  }
  return std::nullopt;
}

double first_time(std::string_view at_given, std::string_view repeat_phrase, bool soonest) {
  std::string at = text::replace_all(text::strip(at_given), "T", " ");
  double now = base::clock().time();
  Reading read = read_time(at, now);
  std::string repeat = _repeat(repeat_phrase);
  if (repeat == "once" && read.moment <= now) throw TaskError(at + " has passed");
  if (!soonest || repeat == "once" || repeat == "weekly") return read.moment;
  // A repeating task runs at its next such time from now: the date given is put aside.
  bool hourly = repeat == "hourly";
  std::set<int> days = allowed_days(repeat);
  double now_wall = base::wall_clock(now);
  double given = hour_and_minute(read.wall);
  double wall = hourly ? hour_start(now_wall) + std::fmod(given, HOUR) : midnight(now_wall) + given;
  for (int step = 0; step < SOONEST_STEPS; ++step, wall += hourly ? HOUR : DAY) {
    double candidate = base::from_wall_clock(wall);
    if (candidate > now && days.count(weekday(wall))) return candidate;
  }
  return read.moment;
}

std::pair<double, std::string> check(std::string_view at, std::string_view repeat) {
  double first = first_time(at, repeat, true);
  return {first, _repeat(repeat)};
}

// ---- Changes ----

long long add(const NewTask& t) {
  double first;
  std::string repeat;
  if (t.on) {
    first = base::clock().time();
    repeat = text::lower(text::strip(t.repeat)) == "once" ? "once" : "event";
  } else {
    std::tie(first, repeat) = check(t.at, t.repeat);
  }
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  if (stored.tasks.size() >= TASKS_MAX)
    throw TaskError(std::to_string(TASKS_MAX) + " tasks are kept already: cancel one first");
  long long highest = 0;
  for (const ScheduledTask& kept : stored.tasks) highest = std::max(highest, kept.id);
  double now = base::clock().time();
  ScheduledTask task;
  task.id = highest + 1;
  task.task = text::strip(t.task);
  task.first = first;
  task.repeat = repeat;
  // A first time that passed while the lock was awaited is due at once.
  task.next = t.on ? NEVER : first > now ? first : next_run(first, repeat, now).value_or(first);
  task.lang = t.lang;
  task.apps = t.apps;
  if (t.goal) {
    task.goal = true;
    task.notes = "";
  }
  if (std::string watch = text::strip(t.watch); !watch.empty()) {
    task.watch = watch;
    task.notes = "";
  }
  task.on = t.on;
  stored.tasks.push_back(task);
  save(stored.tasks, stored);
  return task.id;
}

int fire(std::string_view kind, std::string_view what, std::optional<double> now_given) {
  double now = now_or(now_given);
  std::string said = text::lower(what);
  auto matches = [&](const Trigger& trigger) {
    if (trigger.kind == "battery") {
      try {
        return std::stod(std::string(text::strip(what))) <= std::stod(trigger.match);
      } catch (const std::exception&) {
        return false;
      }
    }
    for (const std::string& word : text::split_ws(text::lower(trigger.match)))
      if (said.find(word) == std::string::npos) return false;
    return true;
  };
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  int fired = 0;
  for (ScheduledTask& t : stored.tasks) {
    if (!t.on || t.on->kind != kind || t.paused.value_or(false) || t.next < NEVER) continue;
    if (now - t.last.value_or(0) < FIRE_GAP || !matches(*t.on)) continue;
    t.next = now;
    t.event = text::slice(what, 0, EVENT_TEXT_MAX);
    ++fired;
  }
  if (fired > 0) save(stored.tasks, stored);
  return fired;
}

std::vector<ScheduledTask> take_due(std::optional<double> now_given) {
  double now = now_or(now_given);
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  std::vector<ScheduledTask> due;
  std::vector<ScheduledTask> kept;
  bool moved = false;
  for (ScheduledTask& t : stored.tasks) {
    if (t.next > now) {
      kept.push_back(std::move(t));
      continue;
    }
    moved = true;
    if (!t.paused.value_or(false)) {
      due.push_back(t);
      t.last = now;
    }
    std::optional<double> next;
    if (t.on) {
      if (t.repeat != "once") next = NEVER;
    } else {
      next = next_run(t.first, t.repeat, now);
    }
    if (!next) continue;  // done with: it goes
    t.next = *next;
    kept.push_back(std::move(t));
  }
  if (moved) save(kept, stored);
  return due;
}

int dedupe() {
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  std::vector<ScheduledTask> by_number = stored.tasks;
  std::stable_sort(by_number.begin(), by_number.end(),
                   [](const ScheduledTask& a, const ScheduledTask& b) { return a.id < b.id; });
  using Sameness = std::tuple<std::string, std::string, double, bool, std::string,
                              std::optional<std::pair<std::string, std::string>>>;
  std::set<Sameness> seen;
  std::vector<ScheduledTask> kept;
  for (ScheduledTask& t : by_number) {
    std::optional<std::pair<std::string, std::string>> trigger;
    if (t.on) trigger = std::make_pair(t.on->kind, t.on->match);
    if (seen.emplace(t.task, t.repeat, t.first, t.goal, t.watch.value_or(""), trigger).second)
      kept.push_back(std::move(t));
  }
  int gone = static_cast<int>(stored.tasks.size() - kept.size());
  if (gone > 0) save(kept, stored);
  return gone;
}

bool update(long long number, std::string_view task, std::string_view at, std::string_view repeat_phrase,
            bool apps) {
  std::string words = text::strip(task);
  if (words.empty()) throw TaskError("A task needs words: what to do then");
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  ScheduledTask* t = find(stored.tasks, number);
  if (!t) return false;
  // An event task keeps its trigger and its repeat ("event" is no repeat a time takes): the
  // time and repeat given are read only for a timed task.
  if (!t->on) {
    double first = first_time(at, repeat_phrase, false);
    std::string repeat = _repeat(repeat_phrase);
    double now = base::clock().time();
    t->first = first;
    t->repeat = repeat;
    t->next = first > now ? first : next_run(first, repeat, now).value_or(first);
  }
  t->task = words;
  t->apps = apps;
  save(stored.tasks, stored);
  return true;
}

bool set_notes(long long number, std::string_view notes, std::optional<std::string_view> ask) {
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  ScheduledTask* t = find(stored.tasks, number);
  if (!t || !(t->goal || t->watch)) return false;
  t->notes = text::strip(notes);
  if (ask) t->ask = text::strip(*ask);
  save(stored.tasks, stored);
  return true;
}

bool pause(long long number, bool paused) {
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  ScheduledTask* t = find(stored.tasks, number);
  if (!t) return false;
  t->paused = paused;
  save(stored.tasks, stored);
  return true;
}

std::optional<std::string> remove(long long number) {
  std::lock_guard lock(_LOCK);
  Stored stored = read_file();
  ScheduledTask* t = find(stored.tasks, number);
  if (!t) return std::nullopt;
  std::string words = t->task;
  stored.tasks.erase(stored.tasks.begin() + (t - stored.tasks.data()));
  save(stored.tasks, stored);
  return words;
}

// ---- Reading ----

std::vector<ScheduledTask> load() { return read_file().tasks; }

std::string listed() {
  std::vector<ScheduledTask> tasks = load();
  if (tasks.empty()) return "No tasks scheduled.";
  auto when = [](double t) { return base::format_local(t, "%a %Y-%m-%d %H:%M"); };
  std::vector<std::string> entries;
  for (const ScheduledTask& t : tasks) {
    std::string entry = "[" + std::to_string(t.id) + "] ";
    if (t.goal) entry += "Goal: ";
    if (t.watch) entry += "Watch (tells only when " + *t.watch + "): ";
    entry += t.task + " — ";
    if (t.on) {
      entry += "runs on " + t.on->kind + ":" + t.on->match;
      if (t.repeat == "once") entry += ", its first only";
    } else {
      entry += "next " + when(t.next) + ", repeat " + t.repeat;
    }
    if (t.apps) entry += ", uses apps";
    if (t.paused.value_or(false)) entry += ", PAUSED";
    if (t.last) entry += ", last run " + when(*t.last);
    if (t.notes && !t.notes->empty())
      entry += std::string("\n  ") + (t.watch ? "Seen last" : "Notes") + ": " + *t.notes;
    entries.push_back(std::move(entry));
  }
  return text::join(entries, "\n");
}

}  // namespace memory::tasks
