#pragma once
// The rows the chat window's sidebar lists: a "Scheduled" heading over the scheduled tasks by
// their next run (or a placeholder when there are none), then the saved chats, newest first,
// under headings by how many calendar days ago they were saved.
#include <string>
#include <vector>

#include "agent/chat_control.h"
#include "memory/tasks.h"
#include "ui/chat_window.h"

namespace ui {

// The rows for these tasks and chats, seen at `now` (epoch seconds; days are local).
std::vector<SideRow> sidebar_rows(std::vector<memory::tasks::ScheduledTask> tasks,
                                  const std::vector<agent::RecentChat>& chats, double now);

// A task's row title: its mark ("⏸ ", "🎯 ", "👀 ") and its words.
std::string task_row_title(const memory::tasks::ScheduledTask& task);

// A repeat as a person reads it: days capitalised and through tr ("Mon, Thu"), else the word.
std::string repeat_shown(const std::string& repeat);

}  // namespace ui
