#include "vimbry/tools/calendar/calendar_questions.h"

#include <array>
#include <utility>

#include "base/regex.h"
#include "vimbry/tool_choice.h"

namespace vimbry::calendar {

namespace {

base::Regex ignoringCase(std::string_view pattern) { return base::Regex(pattern, base::re::IGNORECASE); }

// Compiled once, on first use.
struct Patterns {
  base::Regex followUp = ignoringCase(R"re(after (it|that|this|the)|and then|then what|אחרי(?! ?הצהריים)|אחריה|ואז|אחר כך)re");
  base::Regex nextMeeting = ignoringCase(R"re(next meeting|פגישה הבאה|הפגישה הבאה)re");
  base::Regex withSomeone = ignoringCase(R"re(\bwith\b|\bעם\b)re");
  base::Regex again = ignoringCase(R"re(again|check|שוב|תבדוק|בדוק)re");

  base::Regex calendarWords = ignoringCase(
      R"re(meeting|calendar|schedule|agenda|busy|\bfree\b|what do i have|do i have anything|what's on|פגיש|יומן|לו"ז|פנוי|מה יש לי|יש לי משהו)re");

  // First matching row wins, so the longer phrases stand before the words they contain.
  std::array<std::pair<base::Regex, When>, 13> dayTable{{
      {ignoringCase(R"re(next week|שבוע הבא)re"), When::nextWeek},
      {ignoringCase(R"re(this week|השבוע)re"), When::thisWeek},
      {ignoringCase(R"re(tomorrow|מחר)re"), When::tomorrow},
      {ignoringCase(R"re(yesterday|אתמול)re"), When::yesterday},
      {ignoringCase(R"re(\bnext\b|upcoming|\bsoon\b|הבאה|הבא\b|הקרובה|הקרוב\b)re"), When::next},
      {ignoringCase(R"re(today|tonight|היום|הערב|עכשיו)re"), When::today},
      {ignoringCase(R"re(sunday|יום ראשון)re"), When::sunday},
      {ignoringCase(R"re(monday|יום שני)re"), When::monday},
      {ignoringCase(R"re(tuesday|יום שלישי)re"), When::tuesday},
      {ignoringCase(R"re(wednesday|יום רביעי)re"), When::wednesday},
      {ignoringCase(R"re(thursday|יום חמישי)re"), When::thursday},
      {ignoringCase(R"re(friday|יום שישי)re"), When::friday},
      {ignoringCase(R"re(saturday|שבת)re"), When::saturday},
  }};
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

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
    const bool follows = patterns().followUp.contains(message);
    if (follows) ++count;
    if (patterns().nextMeeting.contains(message) && !patterns().withSomeone.contains(message)) return count + 1;
    if (!follows && !patterns().again.contains(message)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<When> dayAsked(std::string_view text, std::string_view previous) {
  if (!patterns().calendarWords.contains(text) &&
      !(patterns().calendarWords.contains(previous) && calendarMayAnswer(text))) {
    return std::nullopt;
  }
  for (const auto& [pattern, when] : patterns().dayTable) {
    if (pattern.contains(text)) return when;
  }
  return std::nullopt;
}

}  // namespace vimbry::calendar
