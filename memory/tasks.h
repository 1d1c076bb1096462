#pragma once
// The task store: the user's scheduled tasks in one JSON file, each a message the chat model
// is given again later, unattended, at a time (once or repeating) or when something happens.
// Plain functions over the file; every change loads, changes and saves under one lock, and
// the file is replaced by a rename, so a reader always sees a whole file. Times are epoch
// seconds; dates and times of day are local, on the process clock and the TZ zone.
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace memory::tasks {

std::filesystem::path TASKS_PATH();  // ~/.kelbrin_tasks.json, against $HOME at each use

inline constexpr std::size_t TASKS_MAX = 30;
// Monday first: a task's weekday is its index here.
inline constexpr std::array<std::string_view, 7> DAYS = {"mon", "tue", "wed", "thu",
                                                         "fri", "sat", "sun"};
inline constexpr double NEVER = 4102444800.0;  // 2100-01-01 00:00 UTC: an event task waiting
inline constexpr double FIRE_GAP = 600;        // least seconds between an event task's runs

struct EventKind {
  std::string_view kind;
  std::string_view description;  // part of the scheduling tool's parameter text
};
inline constexpr std::array<EventKind, 3> EVENTS = {{
    {"message", "a chat message or notification received with these words"},
    {"download", "a file downloaded with these words in its name"},
    {"battery", "the battery falling to this percent"},
}};

// What makes an event task due: a kind of EVENTS and its words (for the battery, the percent
// as digits).
struct Trigger {
  std::string kind;
  std::string match;
  bool operator==(const Trigger&) const = default;
};

// One task as the file keeps it. The first seven fields are always written, in this order.
struct ScheduledTask {
  long long id = 0;        // shown to the user and the model
  std::string task;        // what to do when it runs; for a goal, the goal itself
  double first = 0;        // the first run; for an event task, when it was added
  std::string repeat;      // "once", "hourly", "daily", "weekly", days ("sun,tue"), or "event"
  double next = 0;         // the next run; NEVER for an event task waiting
  std::string lang = "English";  // the language of the message that scheduled it
  bool apps = false;       // whether a run may use other applications on its own
  bool goal = false;
  std::optional<std::string> watch;  // when a watch tells the user
  std::optional<std::string> notes;  // a goal's notes, or what a watch saw last
  std::optional<Trigger> on;
  std::optional<bool> paused;
  std::optional<double> last;         // when it last came due and was taken to run
  std::optional<std::string> event;   // the event text that last fired it
  std::optional<std::string> ask;     // a goal's question waiting for the user

  base::Json to_json() const;
  // nullopt for what the file may hold that is no task (not an object, or without `next`).
  static std::optional<ScheduledTask> from_json(const base::Json& value);
};

// The one kind of failure the model or the user can cause; what() is the text they are shown.
struct TaskError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// "kind:words" as the scheduling tool takes it ("message:Dana", "battery:20%"). No trigger
// when the part before the first colon is empty (an empty text too).
std::optional<Trigger> event(std::string_view on);

// Makes every waiting task of that kind whose trigger `what` matches due at `now` (default:
// the current time); returns how many. `what` is the message line "{app} · {channel} ·
// {sender}: {text}", the downloaded file's name, or the battery percent read.
int fire(std::string_view kind, std::string_view what, std::optional<double> now = std::nullopt);

std::vector<ScheduledTask> load();

// The first run after `after`; none for "once", and none when no allowed day comes within 8.
std::optional<double> next_run(double first, std::string_view repeat, double after);

// When a task given `at` ("HH:MM", or an ISO date and time) first runs. With `soonest`, a
// repeating task (but a weekly one) runs at the next such time from now, whatever date is given.
double first_time(std::string_view at, std::string_view repeat = "once", bool soonest = true);

struct NewTask {
  std::string task{};
  std::string at{};  // not read for an event task
  std::string repeat = "once";
  std::string lang = "English";
  bool apps = false;
  bool goal = false;
  std::string watch{};
  std::optional<Trigger> on{};
};
// Keeps a new task and returns its number. Throws TaskError, or std::system_error when the
// file cannot be written (then nothing changed).
long long add(const NewTask& t);

// Drops tasks kept twice, keeping the lowest number; returns how many went.
int dedupe();

// (first run, repeat as kept) as `add` would compute them, for a confirmation before adding.
std::pair<double, std::string> check(std::string_view at, std::string_view repeat);

// Changes a task's words, time, repeat and app use (an event task: only words and app use);
// false when there is no such task.
bool update(long long number, std::string_view task, std::string_view at, std::string_view repeat,
            bool apps);
// Replaces a goal's or watch's notes and, when given, its waiting question ("" clears it);
// false when there is no such goal or watch.
bool set_notes(long long number, std::string_view notes,
               std::optional<std::string_view> ask = std::nullopt);
bool pause(long long number, bool paused = true);
// The removed task's words, or none when there is no such task.
std::optional<std::string> remove(long long number);

// The tasks as text for the model.
std::string listed();

// The tasks due at `now` (default: the current time), as they were, in file order; each is
// moved on to its next time (or dropped) first, so missed runs come out as one.
std::vector<ScheduledTask> take_due(std::optional<double> now = std::nullopt);

// The repeat a phrase names ("every monday and thursday" is "mon,thu"); English only.
std::string _repeat(std::string_view asked);

}  // namespace memory::tasks
