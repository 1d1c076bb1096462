#include "agent/day_handlers.h"

#include <algorithm>

#include "agent/calendar_events.h"
#include "agent/day_log.h"
#include "agent/local_dates.h"
#include "agent/tool_arguments.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/reports.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

ToolResult my_day(const SharedTurn& turn, const Json& arguments, const Status& status) {
  show(status, turn->say("Looking back at your day…", "מסתכל על היום שלך…"));
  const std::optional<core::Date> day = iso_day(text::slice(text::strip(text_arg(arguments, "day")), 0, 10));
  if (!day) return "No day like that: YYYY-MM-DD.";
  // Page titles, commit messages and chat names are outside words: a script the turn runs after
  // this is asked about first.
  turn->note_fetched();
  return day_log(*day);
}

ToolResult time_report_tool(const Json& arguments) {
  const long asked = integer_arg(arguments, "days");
  const int days = static_cast<int>(std::clamp(asked == 0 ? 7L : asked, 1L, static_cast<long>(TIME_DAYS_MOST)));
  const double now = base::clock().time();
  return core::time_report(days, calendar_events(now - days * 86400.0, now));
}

ToolResult live_meeting(const SharedTurn& turn, const Json& arguments) {
  const std::optional<std::filesystem::path> transcript = turn->recording ? turn->recording() : std::nullopt;
  if (!transcript) return "No meeting is being recorded now.";
  const long asked = integer_arg(arguments, "minutes");
  const long minutes = std::max(asked == 0 ? 5L : asked, 1L);
  // A transcript that cannot be read counts as nothing heard.
  const std::string heard = text::valid_utf8(base::files::read(*transcript).value_or(""));
  const long room = minutes * MINUTE_OF_SPEECH;
  const long length = static_cast<long>(text::length(heard));
  const std::string last = text::strip(text::slice(heard, std::max(0L, length - room)));
  if (last.empty()) return "Nothing heard yet.";
  turn->note_fetched();  // the others in the meeting said these words
  return last;
}

}  // namespace

void add_day_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("myDay", [turn](const Json& arguments, const Status& status) { return my_day(turn, arguments, status); });
  tools.add_handler("timeReport", [](const Json& arguments, const Status&) { return time_report_tool(arguments); });
  tools.add_handler("liveMeeting", [turn](const Json& arguments, const Status&) { return live_meeting(turn, arguments); });
}

}  // namespace agent
