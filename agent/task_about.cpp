#include "agent/task_about.h"

#include <fmt/format.h>

#include "base/clock.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/windows.h"

namespace agent {
namespace {

namespace text = base::text;

constexpr std::size_t APPLE_TASK_WORDS = 150;  // characters of the task's first line
constexpr std::size_t RUN_ROOM = 400;          // characters of one run's answer

std::string run_line(const TaskRun& run) {
  return "- " + base::format_local(run.at, "%a %d/%m %H:%M") + ": " +
         text::slice(text::join(text::split_ws(run.answer), " "), 0, static_cast<long>(RUN_ROOM));
}

}  // namespace

std::string TASK_ABOUT(const memory::tasks::ScheduledTask& task, bool apple, const std::vector<TaskRun>& runs,
                       const std::string& message) {
  const std::string words =
      apple ? text::slice(text::split(task.task, "\n").front(), 0, static_cast<long>(APPLE_TASK_WORDS)) : task.task;
  std::string notes;
  if (task.notes && !task.notes->empty()) notes += "\nIts notes: " + *task.notes;
  if (task.ask && !task.ask->empty()) notes += "\nIts question to the user: " + *task.ask;
  std::vector<std::string> lines;
  if (!apple) {
    for (std::size_t i = 0; i < runs.size() && i < TASK_RUNS_TOLD; ++i) lines.push_back(run_line(runs[i]));
  }
  return fmt::format(
      "(I'm looking at my scheduled task number {} in Orvessa and writing about it: to change it "
      "(changeTask), to answer a goal's question (updateGoal, with its notes whole and my answer in them), "
      "to pause or resume it (pauseTask), to cancel it (cancelTask), or to ask about its runs. Never do "
      "the task itself now. The task: \"{}\"\nRepeats: {}{}, next {}.{}\nIts last runs, newest first:\n{})\n\n{}",
      task.id, words, task.repeat, task.paused.value_or(false) ? ", PAUSED" : "",
      base::format_local(task.next, "%a %Y-%m-%d %H:%M"), notes,
      lines.empty() ? std::string("(none yet)") : text::join(lines, "\n"), message);
}

std::optional<memory::tasks::ScheduledTask> task_numbered(std::optional<long> number) {
  if (!number) return std::nullopt;
  for (memory::tasks::ScheduledTask& task : memory::tasks::load()) {
    if (task.id == *number) return std::move(task);
  }
  return std::nullopt;
}

std::optional<std::string> answer_goal_question(const memory::tasks::ScheduledTask& task,
                                                const std::string& message, bool hebrew) {
  if (!task.ask || task.ask->empty()) return std::nullopt;
  const std::string notes =
      text::strip(task.notes.value_or("") + "\nThe user answered \"" + *task.ask + "\": " + message);
  if (!memory::tasks::set_notes(task.id, notes, std::string_view())) return std::nullopt;
  core::backend().windows().tasks_changed();
  return hebrew ? "הבנתי: המטרה ממשיכה עם זה בריצה הבאה שלה." : "Got it: the goal goes on with that on its next run.";
}

}  // namespace agent
