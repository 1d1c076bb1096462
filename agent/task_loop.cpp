#include "agent/task_loop.h"

#include <fmt/format.h>

#include <set>
#include <utility>

#include "agent/apple_task_data.h"
#include "agent/chat_control.h"
#include "agent/chat_turn.h"
#include "agent/short_text.h"
#include "agent/time_text.h"
#include "agent/unattended.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/gathering.h"
#include "core/notices.h"
#include "core/settings.h"
#include "core/usage.h"
#include "core/windows.h"
#include "memory/told_once.h"

namespace agent {
namespace tasks = memory::tasks;
namespace text = base::text;
using core::TextControl;

namespace {

constexpr std::size_t NOTIFIED_TITLE_WORDS = 60;  // characters of the words in a run's notification's title

bool hebrew_interface() { return core::setting_text("language") == "he"; }

std::string_view mark(const tasks::ScheduledTask& task) {
  return task.goal ? "🎯 " : task.watch ? "👀 " : "⏰ ";
}

// The tasks a newer version of a built-in task replaced: its first line with other words, kept
// only while the current words are kept too.
std::set<long long> replaced(const std::vector<tasks::ScheduledTask>& kept, std::string_view current) {
  std::set<long long> old;
  bool current_kept = false;
  for (const tasks::ScheduledTask& t : kept) {
    if (t.task == current) {
      current_kept = true;
    } else if (first_line(t.task) == first_line(current)) {
      old.insert(t.id);
    }
  }
  return current_kept ? old : std::set<long long>{};
}

// Adds one built-in task unless the settings say it was added once; a failure leaves the
// setting off, so the next start tries again.
void add_once(std::string_view words, std::string_view at, const std::string& days, const char* added_key,
              const char* failure) {
  if (core::setting_on(added_key)) return;
  try {
    const auto kept = tasks::load();
    const bool there = std::any_of(kept.begin(), kept.end(), [&](const tasks::ScheduledTask& t) { return t.task == words; });
    if (there) return;
    tasks::NewTask added;
    added.task = std::string(words);
    added.at = std::string(at);
    added.repeat = days;
    added.lang = hebrew_interface() ? "Hebrew" : "English";
    tasks::add(added);
    core::save_config(base::Json{{added_key, true}});
    core::backend().windows().tasks_changed();
  } catch (const std::exception& e) {
    base::log::failed(failure, e);
  }
}

// The run's own controller: the same settings, meeting and back end, a fresh chat under the
// task's number, and its own Esc flag, steering and queue, so nothing the user does stops it.
std::shared_ptr<TextControl> run_controller(const TextControl& c, const tasks::ScheduledTask& task) {
  auto run = c.shallow_copy(true);
  run->chat.with([&](core::ChatState& s) {
    s = core::ChatState{};
    s.chat_id = core::new_chat_id();
    s.chat_title = std::string(mark(task)) + text::slice(task.task, 0, RUN_TITLE_WORDS);
    s.task_id = static_cast<long>(task.id);
    s.unsaved = task.watch.has_value() && !task.goal;
  });
  return run;
}

std::shared_ptr<core::ChatUi> run_ui(const std::shared_ptr<TextControl>& run, const tasks::ScheduledTask& task) {
  const std::string title = std::string(mark(task)) + text::slice(task.task, 0, NOTIFIED_TITLE_WORDS);
  const std::string chat_id = run->chat.get().chat_id;
  if (task.goal) return std::make_shared<_GoalRun>(title, task, chat_id);
  if (task.watch) {
    std::weak_ptr<TextControl> weak = run;
    return std::make_shared<_WatchRun>(title, task, chat_id, [weak] {
      auto control = weak.lock();
      if (!control) return;
      control->chat.with([](core::ChatState& s) { s.unsaved = false; });
      save_chat(*control);
    });
  }
  return std::make_shared<_Unattended>(title, task.apps, chat_id);
}

// Whether a cloud vendor's monthly cap holds the run back; tells so once a month.
bool held_by_cap(const std::string& vendor) {
  if (vendor == "apple" || !core::over_cap()) return false;
  const double now = base::clock().time();
  if (memory::nudge_once("cap:" + base::format_local(now, "%Y-%m"))) {
    core::backend().notices().notify("Orvessa", hebrew_interface()
                                          ? "הגעת למכסת הטוקנים החודשית: משימות, מעקבים ומטרות ממתינים לחודש הבא."
                                          : "This month's token cap is reached: scheduled tasks, watches and goals "
                                            "wait for next month.");
  }
  return true;
}

// What the user asked of the task, without the framing a run puts around it: what the run looks
// for in the memory.
std::string own_words(const tasks::ScheduledTask& task) {
  return task.watch ? task.task + "\n" + *task.watch : task.task;
}

bool has_event_trigger(const std::vector<tasks::ScheduledTask>& kept) {
  return std::any_of(kept.begin(), kept.end(), [](const tasks::ScheduledTask& t) {
    return t.on && (t.on->kind == "battery" || t.on->kind == "download");
  });
}

// One part of a pass; its failure is logged and leaves the other parts to run.
template <class F>
void pass_part(F part) {
  try {
    part();
  } catch (const std::exception& e) {
    base::log::failed("Running tasks failed", e);
  }
}

}  // namespace

std::string_view TASK_SAID(bool hebrew) {
  return hebrew ? "(משימה שתזמנת, רצה לבד: המשתמש לא כאן לענות לך או לאשר פעולות. בצע אותה במה שאפשר לקרוא "
                  "ולמצוא, וענה בתוצאה בלבד, בקצרה: היא מוצגת כהתראה.)\n\n{}"
                : "(A task you scheduled, run on its own: the user is not here to answer you or allow actions. Do "
                  "it with what you can read and find, and reply with the result alone, short: it is shown as a "
                  "notification.)\n\n{}";
}

std::string_view TASK_APPS_SAID(bool hebrew) {
  return hebrew ? "\n\n(מותר לך להשתמש באפליקציות לזה, עם seeApp ו-useApp: כל מה ששולח, משלם או מוחק יסורב.)"
                : "\n\n(You may use apps for this, with seeApp and useApp: anything that sends, pays or deletes is "
                  "refused.)";
}

std::string brief_days(const std::filesystem::path& localtime) {
  static const std::set<std::string> SUNDAY_FIRST = {"Asia/Jerusalem", "Asia/Tel_Aviv", "Israel"};
  return SUNDAY_FIRST.contains(detail::_zone(localtime)) ? "sun,mon,tue,wed,thu" : "mon,tue,wed,thu,fri";
}

void add_built_in_tasks(TextControl&, const std::string& days) {
  try {
    const auto kept = tasks::load();
    std::set<long long> old = replaced(kept, BRIEF_TASK);
    old.merge(replaced(kept, RECAP_TASK));
    bool changed = tasks::dedupe() > 0;
    for (long long number : old) changed = tasks::remove(number).has_value() || changed;
    if (changed) core::backend().windows().tasks_changed();
  } catch (const std::exception& e) {
    base::log::failed("Running tasks failed", e);
  }
  add_once(BRIEF_TASK, BRIEF_AT, days, "brief_added", "Adding the daily brief failed");
  add_once(RECAP_TASK, RECAP_AT, days, "recap_added", "Adding the evening recap failed");
}

void task_pass(TextControl& c, TaskPass& pass) {
  if (c.paused) return;
  const double now = base::clock().time();
  core::Backend& backend = core::backend();
  bool events = false;
  pass_part([&] { events = has_event_trigger(tasks::load()); });
  if (events) {
    pass_part([&] {
      const std::optional<int> reading = backend.gathering().battery();
      if (reading && pass.battery && *reading < *pass.battery) tasks::fire("battery", std::to_string(*reading));
      pass.battery = reading;
    });
  }
  // A download look that fails is made again from the same time at the next pass.
  pass_part([&] {
    if (events && pass.looked_at) {
      for (const std::string& name : backend.gathering().downloaded_since(*pass.looked_at)) tasks::fire("download", name);
    }
    pass.looked_at = now;
  });
  pass_part([&] {
    auto self = c.shared_from_this();
    for (const tasks::ScheduledTask& task : tasks::take_due()) {
      c.threads->start("kelbrin_task", [self, task] { run_task(*self, task); });
    }
  });
}

void task_loop(TextControl& c) {
  add_built_in_tasks(c);
  TaskPass pass;
  pass.looked_at = base::clock().time();
  while (!c.stopped_during(TASK_EVERY)) task_pass(c, pass);
}

std::string run_message(const tasks::ScheduledTask& task) {
  if (task.goal) {
    const std::string notes = task.notes.value_or("");
    return fmt::format(fmt::runtime(GOAL_SAID), fmt::arg("number", task.id), fmt::arg("goal", task.task),
                       fmt::arg("notes", notes.empty() ? "(none yet)" : notes));
  }
  if (task.watch) {
    const std::string notes = task.notes.value_or("");
    return fmt::format(fmt::runtime(WATCH_SAID), fmt::arg("task", task.task), fmt::arg("when", *task.watch),
                       fmt::arg("last", notes.empty() ? "(nothing: this is the first run)" : notes));
  }
  const bool hebrew = task.lang == "Hebrew";
  std::string words = task.task;
  if (task.event) words += fmt::format(fmt::runtime(EVENT_SAID), *task.event);
  if (task.apps) words += TASK_APPS_SAID(hebrew);
  return fmt::format(fmt::runtime(TASK_SAID(hebrew)), words);
}

void run_task(TextControl& c, const tasks::ScheduledTask& task) {
  try {
    const std::string vendor = core::setting_text("vendor");
    if (held_by_cap(vendor)) {
      core::backend().windows().tasks_changed();
      return;
    }
    auto run = run_controller(c, task);
    std::string message = run_message(task);
    if (vendor == "apple" && !task.goal && !task.watch) message = apple_task_data(task.task) + message;
    chat_turn(*run, core::ChatMessage{message, {}, {}, {}}, run_ui(run, task), own_words(task));
  } catch (const std::exception& e) {
    base::log::failed("Task " + std::to_string(task.id) + " failed", e);
  }
  core::backend().windows().tasks_changed();
}

bool run_now(TextControl& c, long long number, std::function<void()> done) {
  const auto kept = tasks::load();
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const tasks::ScheduledTask& t) { return t.id == number; });
  if (found == kept.end()) return false;
  c.threads->start("kelbrin_task", [self = c.shared_from_this(), task = *found, done = std::move(done)] {
    run_task(*self, task);
    if (done) done();
  });
  return true;
}

}  // namespace agent
