// getEvents: the asked days' events as lines for the model and cards for the user. The helper
// core's next-meeting shortcut picks lines by their labels ("Next: ", "Later: ") and cards by
// their order, and passes the permission text on as it stands, so those are fixed.
#include <algorithm>

#include "base/clock.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/calendar_writes.h"
#include "vimbry/tools/calendar/events.h"
#include "vimbry/tools/calendar/join_link.h"

namespace vimbry::calendar {

namespace {

namespace fm = platform::fm;
namespace eventkit = platform::eventkit;

// English whatever the message's language: the main program and the shortcut read it.
constexpr std::string_view mayNotRead = "Orvessa may not read the calendar: System Settings, Privacy & Security, Calendars";
constexpr int mostListed = 25;
constexpr int mostNamed = 5;
constexpr int lookAheadDays = 30;

std::string capitalized(std::string_view word) {
  const std::string first = base::text::grapheme_prefix(word, 1);
  return base::text::upper(first) + base::text::lower(word.substr(first.size()));
}

// A name written as an address shows as the person it names: "dana.levi@example.com" is
// "Dana Levi". One of "@" and dots alone names nobody and shows as written.
std::string personNamed(const std::string& name) {
  if (name.find('@') == std::string::npos) return name;
  std::string local;
  for (const auto& piece : base::text::split(name, "@")) {
    if (!piece.empty()) {
      local = piece;
      break;
    }
  }
  std::vector<std::string> words;
  for (const auto& piece : base::text::split(local, ".")) {
    if (!piece.empty()) words.push_back(capitalized(piece));
  }
  return words.empty() ? name : base::text::join(words, " ");
}

// The other people the event is with, as many as a line shows.
std::vector<std::string> othersNamed(const Event& event) {
  std::vector<std::string> names;
  for (const auto& attendee : event.attendees) {
    if (static_cast<int>(names.size()) == mostNamed) break;
    if (attendee.isCurrentUser || !attendee.name || attendee.name->empty()) continue;
    names.push_back(personNamed(*attendee.name));
  }
  return names;
}

// Writes the events of one call, each as its card and its line: the formats are made once.
class Listing {
 public:
  Listing(const platform::Calendar& calendar, double now, bool labelled)
      : calendar_(calendar),
        now_(now),
        labelled_(labelled),
        today_(calendar.start_of_day(now)),
        tomorrow_(calendar.start_of_day(calendar.adding_days(today_, 1))),
        dayFormat_(platform::DateFormatter::from_template("EEEEdMMM", inHebrew ? "he" : "en", calendar)),
        clockFormat_(platform::DateFormatter::fixed("HH:mm", calendar)) {}

  // The card of the event, then its line.
  std::string listed(const Event& event, bool isNext) {
    const std::string label = labelOf(event, isNext);
    const std::string day = dayOf(event.startDate);
    const std::string time = timeOf(event);
    const std::string title = shownTitle(event);
    const std::vector<std::string> names = othersNamed(event);
    const std::string reply = Events::reply(event);
    const std::string location = trimmedLocation(event);
    const auto link = meetingJoinURL(location, event.URL.value_or(""), event.notes.value_or(""));

    std::vector<std::string> about;
    for (const std::string& part : {label, day}) {
      if (!part.empty()) about.push_back(part);
    }
    if (!location.empty() && location != link) about.push_back(location);
    if (link) about.push_back(say("Join link", "קישור להצטרפות"));
    if (!names.empty()) about.push_back(say("with ", "עם ") + base::text::join(names, ", "));
    if (!reply.empty()) about.push_back(say("your reply: ", "התשובה שלך: ") + reply);
    card({.title = title,
          .subtitle = base::text::join(about, " · "),
          .highlight = time,
          .link = link.value_or(""),
          .buttons = {}});

    std::string line =
        (label.empty() ? "" : label + ": ") + day + " " + time + ": " + title + " · " + Events::place(event);
    if (!names.empty()) line += say(" (with ", " (עם ") + base::text::join(names, ", ") + ")";
    if (!reply.empty()) line += say(" [your reply: ", " [התשובה שלך: ") + reply + "]";
    return line;
  }

 private:
  // Only the coming events are labelled: the next one, those already running, and the rest.
  std::string labelOf(const Event& event, bool isNext) const {
    if (!labelled_) return "";
    if (isNext) return say("Next", "הבאה");
    if (event.startDate <= now_) return say("Now", "עכשיו");
    return say("Later", "אחר כך");
  }

  std::string dayOf(double time) const {
    const double day = calendar_.start_of_day(time);
    if (day == today_) return say("Today", "היום");
    if (day == tomorrow_) return say("Tomorrow", "מחר");
    return dayFormat_.string(time);
  }

  std::string timeOf(const Event& event) const {
    std::string time;
    if (event.isAllDay) {
      time = say("all day", "כל היום");
    } else {
      const bool endsThatDay = calendar_.start_of_day(event.startDate) == calendar_.start_of_day(event.endDate);
      time = clockFormat_.string(event.startDate) + "–" +
             (endsThatDay ? "" : dayFormat_.string(event.endDate) + " ") + clockFormat_.string(event.endDate);
    }
    if (event.startDate <= now_ && event.endDate > now_) time += say(" (now)", " (עכשיו)");
    return time;
  }

  const platform::Calendar& calendar_;
  double now_;
  bool labelled_;
  double today_;
  double tomorrow_;
  platform::DateFormatter dayFormat_;
  platform::DateFormatter clockFormat_;
};

class GetEvents final : public ToolOf<Events::Arguments> {
 public:
  std::string name() const override { return "getEvents"; }
  std::string description() const override {
    return "The user's calendar: meetings and events on given days, or one found by title. Include each meeting's "
           "location and exact clickable join URL in summaries or card links. Keep both for hybrid meetings; if "
           "neither is present, say location/link not specified.";
  }
  using ToolOf<Events::Arguments>::call;
  std::string call(const Events::Arguments& arguments) override { return Events::call(arguments); }
};

}  // namespace

fm::GenerationSchema Events::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("when", std::string(eventsWhenGuide), whenChoice()),
       fm::Schema::property("search", "A name or word in one meeting's title, only to find that meeting",
                            fm::Schema::string(), true)}));
}

Events::Arguments Events::Arguments::from(const fm::GeneratedContent& content) {
  return {whenNamed(content.text("when")).value_or(When::next), content.optionalText("search")};
}

std::string Events::call(const Arguments& arguments) {
  doing("Reading your calendar…", "קורא את היומן…");
  eventkit::EventStore store;
  if (!calendarAllowed(store)) return std::string(mayNotRead);
  const std::string search = base::text::lower(base::text::strip_chars(arguments.search.value_or(""), " \t"));
  const platform::Calendar calendar = platform::Calendar::current();
  const Span span = range(arguments.when);
  const std::vector<Event> events = inOrder(store.events(span.start, calendar.adding_days(span.start, span.days)));
  std::vector<Event> matched = matching(events, search);
  const double now = base::clock().time();
  if (matched.empty() && !search.empty()) {
    matched = matching(inOrder(store.events(now, calendar.adding_days(now, lookAheadDays))), search);
  }
  if (events.empty() && matched.empty()) return say("No events.", "אין אירועים.");

  const std::vector<Event>& shown = matched.empty() ? events : matched;
  std::string text;
  if (!search.empty() && matched.empty()) {
    text = say("None matched \"" + search + "\"; all of them:\n", "אף אחד לא תאם \"" + search + "\"; כולם:\n");
  }
  const bool coming = arguments.when == When::next;
  const auto next = std::find_if(shown.begin(), shown.end(), [&](const Event& e) { return e.startDate > now; });
  const std::size_t count = std::min<std::size_t>(shown.size(), std::max(0, coming ? nextShown.load() : mostListed));
  Listing listing(calendar, now, coming);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back(listing.listed(shown[i], shown.begin() + static_cast<std::ptrdiff_t>(i) == next));
  }
  return text + base::text::join(lines, "\n") + shownAsCards();
}

std::shared_ptr<Tool> makeGetEvents() { return std::make_shared<GetEvents>(); }

}  // namespace vimbry::calendar
