#include "agent/task_pages.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "agent/cards.h"
#include "agent/saved_chats.h"
#include "agent/task_loop.h"
#include "agent/turn_answer.h"
#include "base/clock.h"
#include "base/text.h"

namespace agent {
namespace tasks = memory::tasks;

namespace {

constexpr std::size_t RUN_SHOWN = 280;       // characters of a run's answer on the page
constexpr const char* PAGE_TIME = "%a %d/%m %H:%M";

bool titled_as_run(const std::optional<std::string>& title, const std::string& words) {
  if (!title) return false;
  const std::string head = base::text::slice(words, 0, RUN_TITLE_WORDS);
  static constexpr std::array<std::string_view, 3> MARKS = {"⏰ ", "👀 ", "🎯 "};
  return std::any_of(MARKS.begin(), MARKS.end(),
                     [&](std::string_view mark) { return *title == std::string(mark) + head; });
}

std::string collapsed(std::string_view text) { return base::text::join(base::text::split_ws(text), " "); }

std::string shortened(const std::string& text, std::size_t room) {
  if (base::text::length(text) <= room) return text;
  return base::text::slice(text, 0, static_cast<long>(room)) + "…";
}

// A day list ("sun,tue") or one day key shows its days capitalised; any other repeat is a word
// of the interface.
std::string repeat_shown(const std::string& repeat, const Translate& tr) {
  const std::vector<std::string> keys = base::text::split(repeat, ",");
  const bool days = std::all_of(keys.begin(), keys.end(), [](const std::string& key) {
    return std::find(tasks::DAYS.begin(), tasks::DAYS.end(), key) != tasks::DAYS.end();
  });
  if (!days) return tr(repeat);
  std::vector<std::string> shown;
  for (const std::string& key : keys) shown.push_back(tr(base::text::upper(key.substr(0, 1)) + key.substr(1)));
  return base::text::join(shown, ", ");
}

}  // namespace

std::vector<TaskRun> task_runs(const tasks::ScheduledTask& task, std::size_t k) {
  base::Json chats;
  {
    std::lock_guard lock(_CHATS_LOCK());
    chats = load_chats();
  }
  std::vector<TaskRun> runs;
  for (const base::Json& entry : chats) {
    if (!entry.is_object()) continue;
    const SavedChat chat = SavedChat::from_json(entry);
    const bool ours = chat.task ? *chat.task == task.id : titled_as_run(chat.title, task.task);
    if (!ours) continue;
    const bool answered = !chat.turns.empty() && chat.turns.back().size() > 1;
    runs.push_back({chat.id, chat.at, answered ? chat.turns.back()[1] : ""});
  }
  // The file keeps the most recently saved first; a run reopened later still sorts by its time.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const TaskRun& a, const TaskRun& b) { return a.at > b.at; });
  if (runs.size() > k) runs.resize(k);
  return runs;
}

std::string task_page(const tasks::ScheduledTask& task, const Translate& translate) {
  const Translate tr = translate ? translate : [](const std::string& text) { return text; };
  const std::string number = std::to_string(task.id);
  std::vector<std::string> lines;
  const std::string kind = task.goal    ? "🎯 " + tr("Goal")
                           : task.watch ? "👀 " + tr("Watch")
                                        : "⏰ " + tr("Scheduled task");
  lines.insert(lines.end(), {"### " + kind, task.task, ""});
  if (task.watch) lines.insert(lines.end(), {"**" + tr("Tells you only when") + ":** " + *task.watch, ""});
  lines.insert(lines.end(), {"**" + tr("Repeats") + ":** " + repeat_shown(task.repeat, tr) + " · **" +
                                 tr("Next") + ":** " + base::format_local(task.next, PAGE_TIME),
                             ""});
  if (task.goal) {
    const bool noted = task.notes && !base::text::strip(*task.notes).empty();
    lines.insert(lines.end(), {"**" + tr("Notes so far") + ":**", noted ? *task.notes : tr("None yet"), ""});
    if (task.ask) lines.insert(lines.end(), {"❓ **" + *task.ask + "**", ""});
  }
  const bool paused = task.paused.value_or(false);
  if (paused) lines.insert(lines.end(), {"⏸ **" + tr("Paused: it does not run till resumed") + "**", ""});
  const std::string toggle = paused ? "[▶ " + tr("Resume") + "](kelbrin-task:resume:" + number + ")"
                                    : "[⏸ " + tr("Pause") + "](kelbrin-task:pause:" + number + ")";
  lines.insert(lines.end(),
               {"[▶ " + tr("Run now") + "](kelbrin-task:run:" + number + ")  ·  [✎ " + tr("Edit") +
                    "](kelbrin-task:edit:" + number + ")  ·  " + toggle + "  ·  [✕ " + tr("Cancel") +
                    "](kelbrin-task:cancel:" + number + ")",
                ""});
  const std::string hint = task.ask ? tr("Answer its question below")
                                    : tr("Type below to change it (make it shorter, also the weather, "
                                         "at 9 instead) or ask about its runs");
  lines.insert(lines.end(), {"*" + hint + "*", "", "### " + tr("Past runs")});
  const std::vector<TaskRun> runs = task_runs(task);
  for (const TaskRun& run : runs) {
    const std::string answer = shortened(collapsed(_IMAGES().sub(cards_text(run.answer), "")), RUN_SHOWN);
    lines.insert(lines.end(), {"[" + base::format_local(run.at, PAGE_TIME) + "](kelbrin-task:chat:" +
                                   run.chat_id + "): " + answer,
                               ""});
  }
  if (runs.empty()) lines.push_back(tr("Not run yet."));
  return base::text::join(lines, "\n");
}

}  // namespace agent
