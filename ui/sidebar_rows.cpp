#include "ui/sidebar_rows.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "ui/interface_language.h"

namespace ui {
namespace {

namespace tasks = memory::tasks;

constexpr std::size_t OPENING_MAX = 80;

// The local calendar day of an epoch second, as a count of days.
long local_day(double epoch) { return long(std::floor(base::wall_clock(epoch) / 86400)); }

const char* age_heading(long days) {
  if (days <= 0) return "Today";
  if (days == 1) return "Yesterday";
  if (days < 7) return "Previous 7 days";
  if (days < 30) return "Previous 30 days";
  return "Older";
}

// A goal's last note line, without its bullet and checkbox.
std::string last_note(const std::string& notes) {
  std::string last;
  for (const auto& raw : base::text::split(notes, "\n")) {
    std::string line = base::text::lstrip(raw);
    if (line.starts_with("-") || line.starts_with("*")) line = base::text::lstrip(line.substr(1));
    for (const char* box : {"[ ]", "[x]", "[X]"})
      if (line.starts_with(box)) line = base::text::lstrip(line.substr(3));
    line = base::text::strip(line);
    if (!line.empty()) last = line;
  }
  return last;
}

std::string second_line(const tasks::ScheduledTask& task) {
  std::string opening;
  if (task.ask && !task.ask->empty())
    opening = "\u2753 " + *task.ask;
  else if (task.goal && task.notes)
    opening = last_note(*task.notes);
  std::string line;
  if (!opening.empty()) line = base::text::slice(opening, 0, long(OPENING_MAX)) + " \u00B7 ";
  return line + repeat_shown(task.repeat) + " \u00B7 " + tr("next") + " " +
         base::format_local(task.next, "%a %d/%m %H:%M");
}

}  // namespace

std::string repeat_shown(const std::string& repeat) {
  const bool days = repeat.find(',') != std::string::npos ||
                    std::find(tasks::DAYS.begin(), tasks::DAYS.end(), repeat) != tasks::DAYS.end();
  if (!days) return tr(repeat);
  std::vector<std::string> shown;
  for (auto day : base::text::split(repeat, ",")) {
    day = base::text::strip(day);
    if (day.empty()) continue;
    day[0] = char(std::toupper(static_cast<unsigned char>(day[0])));
    shown.push_back(tr(day));
  }
  return base::text::join(shown, ", ");
}

std::string task_row_title(const tasks::ScheduledTask& task) {
  std::string mark;
  if (task.paused.value_or(false))
    mark = "\u23F8 ";
  else if (task.goal)
    mark = "\U0001F3AF ";
  else if (task.watch)
    mark = "\U0001F440 ";
  return mark + task.task;
}

std::vector<SideRow> sidebar_rows(std::vector<tasks::ScheduledTask> scheduled,
                                  const std::vector<agent::RecentChat>& chats, double now) {
  std::vector<SideRow> rows{{"head", 0, "", tr("Scheduled"), ""}};
  std::stable_sort(scheduled.begin(), scheduled.end(),
                   [](const auto& a, const auto& b) { return a.next < b.next; });
  for (const auto& task : scheduled)
    rows.push_back({"task", task.id, "", task_row_title(task), second_line(task)});
  if (scheduled.empty())
    rows.push_back({"none", 0, "", tr("No scheduled tasks"),
                    tr("Ask: every morning at 8, sum up my LinkedIn")});
  const long today = local_day(now);
  std::string last_heading;
  for (const auto& chat : chats) {
    const std::string heading = tr(age_heading(today - local_day(chat.time)));
    if (heading != last_heading) rows.push_back({"head", 0, "", heading, ""});
    last_heading = heading;
    rows.push_back({"chat", 0, chat.id, chat.title, ""});
  }
  return rows;
}

}  // namespace ui
