#include "vimbry/tools/calendar/timer.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"
#include "vimbry/conversation.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/calendar_writes.h"
#include "vimbry/tools/clock_numbers.h"

namespace vimbry::calendar {

std::atomic<bool> SetTimer::set{false};

namespace {

namespace fm = platform::fm;

constexpr std::string_view notifier = "/usr/bin/osascript";

// Held from the check of `set` to its change, so two calls of one message start one shell.
std::mutex starting;

std::string notSet() { return say("Not set: how long, or at what time?", "לא הוגדר: לכמה זמן, או לאיזו שעה?"); }

// The command with the notifier the program table gives: the same text on a Mac, a test's
// fake program here. A path other than the Mac's own is quoted for the shell.
std::string commandLine() {
  std::string line(SetTimer::command);
  const std::string path = platform::program_path(notifier);
  if (path == notifier) return line;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return line.replace(line.find(notifier), notifier.size(), quoted);
}

struct Delay {
  std::optional<long long> seconds;  // none: no moment can be made of what was asked
  bool notATime = false;
};

// The seconds until the clock next shows the time `at` names, a fraction counting as a whole
// second so the timer never rings early.
Delay untilClock(const std::string& at, double now) {
  const std::vector<long long> numbers = tools::clockNumbers(at);
  if (numbers.empty() || numbers[0] < 0 || numbers[0] > 23) return {std::nullopt, true};
  const long long minute = numbers.size() > 1 ? numbers[1] : 0;
  // No clock shows a minute outside the hour, so such a time is none.
  if (minute < 0 || minute > 59) return {std::nullopt, true};
  const auto moment = platform::Calendar::current().next_date(now, static_cast<int>(numbers[0]), static_cast<int>(minute));
  if (!moment) return {std::nullopt, true};
  return {static_cast<long long>(std::ceil(*moment - now)), false};
}

class SetTimerTool final : public ToolOf<SetTimer::Arguments> {
 public:
  std::string name() const override { return "setTimer"; }
  std::string description() const override { return "Set a timer for some minutes, or an alarm for a time of day"; }
  using ToolOf<SetTimer::Arguments>::call;
  std::string call(const SetTimer::Arguments& arguments) override { return SetTimer::call(arguments); }
};

}  // namespace

fm::GenerationSchema SetTimer::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("minutes", "Minutes from now, for a timer", fm::Schema::integer(), true),
                    fm::Schema::property("at", "A time of day like 07:30, for an alarm", fm::Schema::string(), true),
                    fm::Schema::property("label", "What it is for", fm::Schema::string(), true)}));
}

SetTimer::Arguments SetTimer::Arguments::from(const fm::GeneratedContent& content) {
  return {content.optionalInteger("minutes"), content.optionalText("at"), content.optionalText("label")};
}

std::string SetTimer::call(const Arguments& arguments) {
  doing("Setting it…", "מגדיר…");
  std::lock_guard hold(starting);
  if (set) return say("Already set, once is enough.", "כבר הוגדר, פעם אחת מספיקה.");
  const double now = base::clock().time();
  long long delay = 0;
  if (arguments.at) {
    const Delay until = untilClock(*arguments.at, now);
    if (until.notATime) return "Not a time: " + *arguments.at;
    delay = *until.seconds;
  } else if (arguments.minutes) {
    // Minutes whose seconds no clock can count set nothing.
    const auto seconds = lengthInSeconds(*arguments.minutes);
    if (!seconds) return notSet();
    delay = *seconds;
  }
  if (delay < 1) return notSet();
  const std::string label = arguments.label.value_or(say("Time's up", "הזמן נגמר"));
  platform::spawn_orphaned(platform::program_path("/bin/sh"),
                           {"/bin/sh", "-c", commandLine(), "sh", std::to_string(delay), label});
  set = true;
  const std::string time =
      platform::format_fixed(now + static_cast<double>(delay), "HH:mm", platform::Calendar::current());
  return say("Set: \"" + label + "\" at " + time + ".", "הוגדר: \"" + label + "\" ב-" + time + ".");
}

std::shared_ptr<Tool> makeSetTimer() { return std::make_shared<SetTimerTool>(); }

}  // namespace vimbry::calendar
