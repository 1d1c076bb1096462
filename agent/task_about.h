#pragma once
// A message written on a scheduled task's page is about that task: the on-device model's goal
// question is answered into the goal's notes at once, and any other message goes to the model
// after a preamble that tells it which task it is, how it repeats and how its last runs went.
#include <optional>
#include <string>
#include <vector>

#include "memory/tasks.h"

namespace agent {

// One past run of a task: when it ran and what it answered.
struct RunSaid {
  double at = 0;
  std::string answer;
};

inline constexpr std::size_t TASK_RUNS_TOLD = 3;  // runs the preamble lists, newest first

// The message after the task's preamble. The on-device model is told no runs, and only the
// first line of the task's words.
std::string TASK_ABOUT(const memory::tasks::ScheduledTask& task, bool apple, const std::vector<RunSaid>& runs,
                       const std::string& message);

// The user's answer to a goal's waiting question, kept in its notes and the question cleared;
// the answer the chat shows, none when the task has no question or could not be changed.
std::optional<std::string> answer_goal_question(const memory::tasks::ScheduledTask& task,
                                                const std::string& message, bool hebrew);

}  // namespace agent
