#pragma once
// The task editor: a small modal window changing one scheduled task's words, the date and time
// of its run, its repeat (once, hourly, daily, weekly or chosen weekdays) and whether it may use
// applications. A line under the controls says, live, what the task comes to, or in red what
// will not do; Save stores the change through the task store, Cancel leaves it. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "memory/tasks.h"
#include "platform/kit/panel.h"
#include "platform/kit/pickers.h"
#include "platform/kit/text_view.h"

namespace ui {

// The repeat control's first four choices; the fifth is "Days".
inline constexpr const char* _REPEATS[] = {"once", "hourly", "daily", "weekly"};
inline constexpr long DAYS_CHOICE = 4;
// The days control's segments, Sunday first.
inline constexpr const char* _WEEK[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

class _TaskEditor : public std::enable_shared_from_this<_TaskEditor> {
 public:
  // The values the controls give.
  struct Chosen {
    std::string words;
    std::string time;    // "YYYY-MM-DD HH:MM", local
    std::string repeat;  // a word of _REPEATS, or the chosen days joined by "," (empty: none)
    bool apps = false;
  };

  memory::tasks::ScheduledTask task;
  std::shared_ptr<platform::Panel> panel;
  std::shared_ptr<platform::TextView> words;
  std::vector<std::shared_ptr<platform::DatePicker>> pickers;  // the date, then the time
  std::shared_ptr<platform::SegmentedControl> repeat, days;
  std::shared_ptr<platform::TextField> said;
  std::shared_ptr<platform::Switch> apps;

  // Builds the editor on the task and runs it modally; returns once it is closed.
  void run(const memory::tasks::ScheduledTask& edited);
  Chosen chosen() const;
  // Shows the days control only for "Days" and says what the values come to; true when
  // they will do.
  bool refresh();
  // Stores the values (nothing when they will not do); a refusal stays in red, else closes.
  void save();
  void stop();

 private:
  void build();
};

}  // namespace ui
