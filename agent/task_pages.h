#pragma once
// What the chat window and the chat turn show of one scheduled task: its past runs, taken from
// the saved chats, and its page as Markdown with the links that run, edit, pause, resume or
// cancel it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/tasks.h"

namespace agent {

// One earlier run of a task: its saved chat, when it was saved and the answer of its last turn.
struct TaskRun {
  std::string chat_id;
  double at = 0;       // 0 when the chat does not say
  std::string answer;  // "" when the chat has no answer
  bool operator==(const TaskRun&) const = default;
};

// The task's last `k` runs, newest first: the saved chats that carry its number, and those of
// older versions that carry no number but the title a run gives ("⏰ ", "👀 " or "🎯 " and the
// first 50 characters of the task's words).
std::vector<TaskRun> task_runs(const memory::tasks::ScheduledTask& task, std::size_t k = 5);

// Turns an interface text into the user's language.
using Translate = std::function<std::string(const std::string&)>;

// The task's page as Markdown: what it does, when it runs, a goal's notes and question, its
// `kelbrin-task:` links and its last five runs, each a link to its chat. Every label goes
// through `tr` (default: texts stay as they are).
std::string task_page(const memory::tasks::ScheduledTask& task, const Translate& tr = {});

}  // namespace agent
