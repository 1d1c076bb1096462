#include "agent/task_handlers.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "agent/acting_rules.h"
#include "agent/tool_arguments.h"
#include "base/clock.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/windows.h"
#include "memory/tasks.h"

namespace agent {
namespace {

namespace text = base::text;
namespace tasks = memory::tasks;
using base::Json;

constexpr std::string_view NO_TASK = "No task with that number: listTasks.";
constexpr std::string_view NO_GOAL = "No goal with that number: listTasks.";

// Yes to a "yes" or "true" in any case; a model writes either.
bool yes_arg(const Json& arguments, const char* key) {
  const std::string said = text::lower(trimmed_arg(arguments, key));
  return said == "yes" || said == "true";
}

std::string first_run(double when) { return base::format_local(when, "%a %Y-%m-%d %H:%M"); }

std::string language(const TurnContext& turn) { return turn.hebrew ? "Hebrew" : "English"; }

void tasks_changed() {
  if (core::has_backend()) core::backend().windows().tasks_changed();
}

// Keeps a new task and returns its number, or the store's refusal as the handler's result.
std::variant<long long, std::string> add_task(const tasks::NewTask& task) {
  try {
    const long long number = tasks::add(task);
    tasks_changed();
    return number;
  } catch (const tasks::TaskError& e) {
    return std::string(e.what());
  }
}

std::optional<tasks::ScheduledTask> kept_task(long long number) {
  for (tasks::ScheduledTask& task : tasks::load()) {
    if (task.id == number) return std::move(task);
  }
  return std::nullopt;
}

ToolResult schedule(const TurnContext& turn, const Json& arguments) {
  const std::string words = text_arg(arguments, "task");
  const std::string at = text_arg(arguments, "at");
  const std::string repeat = text_arg(arguments, "repeat");
  const std::string watch = text_arg(arguments, "notify_when");
  const bool apps = yes_arg(arguments, "uses_apps");
  std::optional<tasks::Trigger> on;
  std::string when;
  try {
    on = tasks::event(text_arg(arguments, "when_event"));
    if (on) {
      when = turn.say("When: " + on->kind + ":" + on->match, "כש: " + on->kind + ":" + on->match);
      if (text::lower(text::strip(repeat)) == "once") when += turn.say(", the first time only", ", בפעם הראשונה בלבד");
    } else {
      const auto [first, kept_repeat] = tasks::check(at, repeat.empty() ? "once" : repeat);
      when = first_run(first) + " · " + kept_repeat;
    }
  } catch (const tasks::TaskError& e) {
    return std::string(e.what());
  }

  std::string details = words + "\n\n" + when;
  if (apps) {
    details += "\n\n" + turn.say("It may use apps on its own (click, type): never send, pay or delete.",
                                 "היא תוכל להשתמש באפליקציות לבד (ללחוץ, להקליד): לעולם לא לשלוח, לשלם או למחוק.");
  }
  if (!text::strip(watch).empty()) details += "\n\n" + turn.say("Tells you only when: " + watch, "מודיע רק כש: " + watch);
  core::ConfirmRequest request;
  request.title = turn.say("Schedule this task?", "לתזמן את המשימה?");
  request.details = details;
  request.button = turn.say("Schedule", "תזמן");
  if (!said_yes(ask(turn, request))) return std::string(DIDNT_ALLOW);

  tasks::NewTask task;
  task.task = words;
  task.at = at;
  // An event task without a repeat runs at every such event, as the question said; a timed
  // one without a repeat runs once.
  task.repeat = on ? repeat : (repeat.empty() ? "once" : repeat);
  task.lang = language(turn);
  task.apps = apps;
  task.watch = watch;
  task.on = on;
  const auto added = add_task(task);
  if (const auto* refused = std::get_if<std::string>(&added)) return *refused;
  return "Scheduled, number " + std::to_string(std::get<long long>(added)) + ".";
}

ToolResult cancel_task(const Json& arguments) {
  const std::optional<std::string> gone = tasks::remove(integer_arg(arguments, "number"));
  tasks_changed();
  return gone ? "Cancelled: " + *gone : std::string(NO_TASK);
}

ToolResult change_task(const TurnContext& turn, const Json& arguments) {
  const long long number = integer_arg(arguments, "number");
  const std::optional<tasks::ScheduledTask> kept = kept_task(number);
  if (!kept) return std::string(NO_TASK);
  const std::string kept_at = base::format_local(kept->next, "%Y-%m-%d %H:%M");
  std::string words = trimmed_arg(arguments, "task");
  if (words.empty()) words = kept->task;
  std::string at = trimmed_arg(arguments, "at");
  if (at.empty()) at = kept_at;
  std::string repeat = trimmed_arg(arguments, "repeat");
  if (repeat.empty()) repeat = kept->repeat;
  try {
    tasks::check(at, repeat);
  } catch (const tasks::TaskError&) {
    // A time or repeat the store cannot read is not asked about: the kept ones stand.
    at = kept_at;
    repeat = kept->repeat;
  }

  std::string details;
  if (words != kept->task) details = kept->task + "\n→ " + words + "\n\n";
  details += at + " · " + repeat;
  core::ConfirmRequest request;
  request.title = turn.say("Change this task?", "לשנות את המשימה?");
  request.details = details;
  request.button = turn.say("Change", "שינוי");
  if (!said_yes(ask(turn, request))) return std::string(DIDNT_ALLOW);
  try {
    if (!tasks::update(number, words, at, repeat, kept->apps)) return std::string(NO_TASK);
  } catch (const tasks::TaskError& e) {
    return "Not changed: " + std::string(e.what());
  }
  tasks_changed();
  return "Changed task " + std::to_string(number) + ": " + words + " — " + at + ", " + repeat;
}

ToolResult pause_task(const Json& arguments) {
  // Absent, it pauses: only a word beginning with n resumes.
  const bool pausing = !text::lower(trimmed_arg(arguments, "paused")).starts_with("n");
  if (!tasks::pause(integer_arg(arguments, "number"), pausing)) return std::string(NO_TASK);
  tasks_changed();
  return pausing ? "Paused: it does not run till resumed." : "Resumed.";
}

ToolResult start_goal(const TurnContext& turn, const Json& arguments) {
  const std::string goal = trimmed_arg(arguments, "goal");
  std::string at = trimmed_arg(arguments, "at");
  if (at.empty()) at = "09:00";
  std::string repeat = trimmed_arg(arguments, "check");
  if (repeat.empty()) repeat = "daily";
  std::string when;
  std::string kept_repeat;
  try {
    double first = 0;
    std::tie(first, kept_repeat) = tasks::check(at, repeat);
    when = first_run(first);
  } catch (const tasks::TaskError& e) {
    return std::string(e.what());
  }
  core::ConfirmRequest request;
  request.title = turn.say("Work on this goal?", "לעבוד על המטרה הזו?");
  request.details = goal + "\n\n" + when + " · " + kept_repeat;
  request.button = turn.say("Start", "התחל");
  if (goal.empty() || !said_yes(ask(turn, request))) return std::string(DIDNT_ALLOW);

  tasks::NewTask task;
  task.task = goal;
  task.at = at;
  task.repeat = repeat;
  task.lang = language(turn);
  task.goal = true;
  const auto added = add_task(task);
  if (const auto* refused = std::get_if<std::string>(&added)) return *refused;
  return "Goal started, number " + std::to_string(std::get<long long>(added)) + ". It runs first " + when + ".";
}

ToolResult update_goal(const Json& arguments) {
  const long long number = integer_arg(arguments, "number");
  if (yes_arg(arguments, "done")) {
    // Only a goal ends here: a timed task or watch given by mistake is kept.
    const std::optional<tasks::ScheduledTask> kept = kept_task(number);
    if (!kept || !kept->goal) return std::string(NO_GOAL);
    const std::optional<std::string> gone = tasks::remove(number);
    if (!gone) return std::string(NO_GOAL);
    tasks_changed();
    return "Goal done and stopped: " + *gone;
  }
  return tasks::set_notes(number, text_arg(arguments, "notes"), "") ? "Notes saved." : std::string(NO_GOAL);
}

}  // namespace

void add_task_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  const auto over_turn = [&](ToolResult (*handler)(const TurnContext&, const Json&)) -> Handler {
    return [turn, handler](const Json& arguments, const Status&) { return handler(*turn, arguments); };
  };
  const auto plain = [](ToolResult (*handler)(const Json&)) -> Handler {
    return [handler](const Json& arguments, const Status&) { return handler(arguments); };
  };
  tools.add_handler("scheduleTask", over_turn(schedule));
  tools.add_handler("listTasks", [](const Json&, const Status&) { return ToolResult(tasks::listed()); });
  tools.add_handler("cancelTask", plain(cancel_task));
  tools.add_handler("changeTask", over_turn(change_task));
  tools.add_handler("pauseTask", plain(pause_task));
  tools.add_handler("startGoal", over_turn(start_goal));
  tools.add_handler("updateGoal", plain(update_goal));
}

}  // namespace agent
