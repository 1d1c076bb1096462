#include "vimbry/tools/calendar/events.h"

#include <algorithm>

#include "base/clock.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/join_link.h"

namespace vimbry::calendar {

namespace {

using platform::eventkit::ParticipantStatus;

// The weekday the day word names, Sunday 1 to Saturday 7 as the calendar numbers them.
std::optional<int> weekdayOf(When when) {
  if (when < When::sunday || when > When::saturday) return std::nullopt;
  return static_cast<int>(when) - static_cast<int>(When::sunday) + 1;
}

// The start of the first day after `today` (or today itself, when `todayCounts`) whose weekday
// is the one asked for.
double nextWeekday(const platform::Calendar& calendar, double today, int weekday, bool todayCounts) {
  int ahead = (weekday - calendar.components(today).weekday + 7) % 7;
  if (ahead == 0 && !todayCounts) ahead = 7;
  if (ahead == 0) return today;
  // A day whose midnight a clock change skips starts at the first moment it has.
  return calendar.start_of_day(calendar.adding_days(today, ahead));
}

}  // namespace

Events::Span Events::range(When when) {
  const platform::Calendar calendar = platform::Calendar::current();
  const double now = base::clock().time();
  const double today = calendar.start_of_day(now);
  if (auto weekday = weekdayOf(when)) return {nextWeekday(calendar, today, *weekday, true), 1};
  switch (when) {
    case When::next: return {now, 14};
    case When::tomorrow: return {calendar.start_of_day(calendar.adding_days(today, 1)), 1};
    case When::yesterday: return {calendar.start_of_day(calendar.adding_days(today, -1)), 1};
    case When::thisWeek: return {today, 7};
    case When::nextWeek: return {nextWeekday(calendar, today, calendar.first_weekday(), false), 7};
    case When::nextMonth: return {today, 30};
    default: return {today, 1};
  }
}

std::vector<Event> Events::matching(const std::vector<Event>& events, std::string_view search) {
  std::vector<std::string> words;
  for (auto& word : base::text::split(search, " ")) {
    if (!word.empty()) words.push_back(std::move(word));
  }
  auto holdsAWord = [&](std::string_view text) {
    const std::string lowered = base::text::lower(text);
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return lowered.find(word) != std::string::npos; });
  };
  std::vector<Event> found;
  if (words.empty()) return found;
  for (const Event& event : events) {
    bool hit = holdsAWord(event.title);
    for (const auto& attendee : event.attendees) {
      if (hit) break;
      hit = attendee.name && holdsAWord(*attendee.name);
    }
    if (hit) found.push_back(event);
  }
  return found;
}

std::string Events::reply(const Event& event) {
  if (!event.organizer || event.organizer->isCurrentUser) return "";
  auto me = std::find_if(event.attendees.begin(), event.attendees.end(),
                         [](const auto& attendee) { return attendee.isCurrentUser; });
  if (me == event.attendees.end()) return "";
  switch (me->participantStatus) {
    case ParticipantStatus::accepted: return say("accepted", "אישרת");
    case ParticipantStatus::declined: return say("declined", "דחית");
    case ParticipantStatus::tentative: return say("maybe", "אולי");
    default: return say("not answered", "לא ענית");
  }
}

std::string trimmedLocation(const Event& event) { return base::text::strip(event.location.value_or("")); }

std::string Events::place(const Event& event) {
  const std::string location = trimmedLocation(event);
  const auto link = meetingJoinURL(location, event.URL.value_or(""), event.notes.value_or(""));
  std::vector<std::string> parts;
  if (!location.empty() && location != link) parts.push_back(say("Location: ", "מיקום: ") + location);
  if (link) parts.push_back("[" + say("Join meeting", "הצטרפות לפגישה") + "](" + *link + ")");
  if (parts.empty()) return say("Location/link not specified", "לא צוין מיקום או קישור");
  return base::text::join(parts, " · ");
}

std::vector<Event> Events::inOrder(std::vector<Event> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.startDate < b.startDate; });
  return events;
}

}  // namespace vimbry::calendar
