#pragma once
// A message written on a scheduled task's page is about that task: the on-device model's goal
// question is answered into the goal's notes at once, and any other message goes to the model
// after a preamble that tells it which task it is, how it repeats and how its last runs went.
#include <optional>
#include <string>
#include <vector>

#include "agent/task_pages.h"
#include "memory/tasks.h"

namespace agent {

inline constexpr std::size_t TASK_RUNS_TOLD = 3;  // runs the preamble lists, newest first

// The message after the task's preamble. The on-device model is told no runs, and only the
// first line of the task's words.
std::string TASK_ABOUT(const memory::tasks::ScheduledTask& task, bool apple, const std::vector<TaskRun>& runs,
                       const std::string& message);

// The task of that number, when there is one.
std::optional<memory::tasks::ScheduledTask> task_numbered(std::optional<long> number);

// The user's answer to a goal's waiting question, kept in its notes and the question cleared;
// the answer the chat shows, none when the task has no question or could not be changed.
std::optional<std::string> answer_goal_question(const memory::tasks::ScheduledTask& task,
                                                const std::string& message, bool hebrew);

}  // namespace agent
