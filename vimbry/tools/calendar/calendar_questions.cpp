#include "vimbry/tools/calendar/calendar_questions.h"

#include <array>
#include <utility>

#include "base/regex.h"
#include "vimbry/tool_choice.h"

namespace vimbry::calendar {

namespace {

bool holds(std::string_view pattern, std::string_view text) {
  return base::Regex(pattern, base::re::IGNORECASE).contains(text);
}

constexpr std::string_view followUp = R"re(after (it|that|this|the)|and then|then what|אחרי(?! ?הצהריים)|אחריה|ואז|אחר כך)re";
constexpr std::string_view nextMeeting = R"re(next meeting|פגישה הבאה|הפגישה הבאה)re";
constexpr std::string_view withSomeone = R"re(\bwith\b|\bעם\b)re";
constexpr std::string_view again = R"re(again|check|שוב|תבדוק|בדוק)re";

constexpr std::string_view calendarWords =
    R"re(meeting|calendar|schedule|agenda|busy|\bfree\b|what do i have|do i have anything|what's on|פגיש|יומן|לו"ז|פנוי|מה יש לי|יש לי משהו)re";

// First matching row wins, so the longer phrases stand before the words they contain.
constexpr std::array<std::pair<std::string_view, When>, 13> dayTable{{
    {R"re(next week|שבוע הבא)re", When::nextWeek},
    {R"re(this week|השבוע)re", When::thisWeek},
    {R"re(tomorrow|מחר)re", When::tomorrow},
    {R"re(yesterday|אתמול)re", When::yesterday},
    {R"re(\bnext\b|upcoming|\bsoon\b|הבאה|הבא\b|הקרובה|הקרוב\b)re", When::next},
    {R"re(today|tonight|היום|הערב|עכשיו)re", When::today},
    {R"re(sunday|יום ראשון)re", When::sunday},
    {R"re(monday|יום שני)re", When::monday},
    {R"re(tuesday|יום שלישי)re", When::tuesday},
    {R"re(wednesday|יום רביעי)re", When::wednesday},
    {R"re(thursday|יום חמישי)re", When::thursday},
    {R"re(friday|יום שישי)re", When::friday},
    {R"re(saturday|שבת)re", When::saturday},
}};

bool calendarMayAnswer(std::string_view text) {
  Tools chosen = toolsFor(text);
  if (chosen.empty()) return true;
  for (const auto& tool : chosen) {
    if (tool->name() == "getEvents") return true;
  }
  return false;
}

}  // namespace

std::optional<int> meetingAsked(std::string_view text, const std::vector<std::string>& earlier) {
  int count = 0;
  for (std::size_t i = 0; i <= earlier.size(); ++i) {
    std::string_view message = i == 0 ? text : std::string_view(earlier[i - 1]);
    const bool follows = holds(followUp, message);
    if (follows) ++count;
    if (holds(nextMeeting, message) && !holds(withSomeone, message)) return count + 1;
    if (!follows && !holds(again, message)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<When> dayAsked(std::string_view text, std::string_view previous) {
  if (!holds(calendarWords, text) &&
      !(holds(calendarWords, previous) && calendarMayAnswer(text))) {
    return std::nullopt;
  }
  for (const auto& [pattern, when] : dayTable) {
    if (holds(pattern, text)) return when;
  }
  return std::nullopt;
}

}  // namespace vimbry::calendar
