#include "vimbry/tools/calendar/change_event.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/calendar_writes.h"
#include "vimbry/tools/calendar/events.h"

namespace vimbry::calendar {

namespace {

namespace fm = platform::fm;
namespace eventkit = platform::eventkit;

constexpr int fallbackDays = 30;

constexpr std::array<std::string_view, 4> changeNames{"move", "accept", "maybe", "decline"};

// The three words of each answer: Calendar's My Status item, its button (the English
// confirmation button too), the Hebrew confirmation button and the Hebrew word of the result.
struct AnswerWords {
  std::string_view statusItem;
  std::string_view button;
  std::string_view hebrewButton;
  std::string_view hebrewAnswered;
};

AnswerWords wordsOf(ChangeEvent::Change change) {
  switch (change) {
    case ChangeEvent::Change::accept: return {"Accepted", "Accept", "לאשר", "אישרת"};
    case ChangeEvent::Change::maybe: return {"Maybe", "Maybe", "אולי", "אולי"};
    default: return {"Declined", "Decline", "לדחות", "דחית"};
  }
}

// The meeting the search means: within the named day when it holds one, else within the
// coming 30 days; the first that has not ended, else the first.
std::optional<Event> meetingFound(const eventkit::EventStore& store, const platform::Calendar& calendar,
                                  const ChangeEvent::Arguments& arguments, std::string_view search, double now) {
  auto matchedIn = [&](double start, int days) {
    return Events::matching(Events::inOrder(store.events(start, calendar.adding_days(start, days))), search);
  };
  std::vector<Event> kept;
  if (arguments.day) {
    const Events::Span span = Events::range(*arguments.day);
    kept = matchedIn(span.start, span.days);
  }
  if (kept.empty()) kept = matchedIn(calendar.start_of_day(now), fallbackDays);
  if (kept.empty()) return std::nullopt;
  auto running = std::find_if(kept.begin(), kept.end(), [&](const Event& e) { return e.endDate > now; });
  return running == kept.end() ? kept.front() : *running;
}

bool invitesTheUser(const Event& event) {
  return event.organizer && !event.organizer->isCurrentUser && !event.attendees.empty() &&
         std::any_of(event.attendees.begin(), event.attendees.end(), [](const auto& a) { return a.isCurrentUser; });
}

std::string answered(const Event& event, ChangeEvent::Change change, const platform::Calendar& calendar,
                     const platform::DateFormatter& moment) {
  const std::string title = shownTitle(event);
  if (!invitesTheUser(event)) {
    return say("\"" + title + "\" is the user's own, not an invitation: there is nothing to answer.",
               "\"" + title + "\" של המשתמש עצמו, לא הזמנה: אין למה לענות.");
  }
  const AnswerWords words = wordsOf(change);
  const std::string details = title + "\n" + moment.string(event.startDate) + "\n" +
                              say("Your reply now", "התשובה שלך עכשיו") + ": " + Events::reply(event);
  if (!confirmed(say("Orvessa: " + base::text::lower(words.button) + " this meeting?",
                     std::string(words.hebrewButton) + " את הפגישה?"),
                 details, say(words.button, words.hebrewButton))) {
    return say("Not answered: the user did not let it.", "לא נענה: המשתמש לא אישר.");
  }
  doing("Answering in Calendar…", "עונה ביומן…");
  const platform::DateComponents start = calendar.components(event.startDate);
  // Judged by what the script said: osascript's own exit status tells nothing of the answer.
  const std::string said = run("/usr/bin/osascript", {"-e", std::string(ChangeEvent::script), event.title,
                                                      fmt::format("{:02d}:{:02d}", start.hour, start.minute),
                                                      std::to_string(start.year), std::to_string(start.month),
                                                      std::to_string(start.day), std::string(words.statusItem),
                                                      std::string(words.button)})
                               .said;
  if (said.find("-1743") != std::string::npos || said.find("-25211") != std::string::npos) {
    return "Orvessa may not control Calendar: System Settings, Privacy & Security, Accessibility and Automation";
  }
  if (base::text::strip(said) != "ok") return "Not answered: " + base::text::strip(said);
  return say("Answered \"" + title + "\": " + std::string(words.statusItem) + ".",
             "נענתה \"" + title + "\": " + std::string(words.hebrewAnswered) + ".");
}

std::string moved(Event event, const ChangeEvent::Arguments& arguments, eventkit::EventStore& store,
                  const platform::Calendar& calendar, const platform::DateFormatter& moment) {
  const std::string title = shownTitle(event);
  if (event.organizer && !event.organizer->isCurrentUser) {
    const auto& name = event.organizer->name;
    const bool named = name && !name->empty();
    return say("Not moved: \"" + title + "\" is " + (named ? *name : "someone else") +
                   "'s meeting. Only they can move it; Calendar's Propose a New Time asks them.",
               "לא הוזז: \"" + title + "\" היא פגישה של " + (named ? *name : "מישהו אחר") +
                   ". רק הם יכולים להזיז אותה; ב'הצע זמן חדש' ביומן אפשר לבקש מהם.");
  }
  const platform::DateComponents present = calendar.components(event.startDate);
  const std::string newTime = arguments.newTime.value_or("");
  const auto time = clockTime(newTime, ClockTime{present.hour, present.minute});
  if (!time) return "Not a time: " + newTime;
  double day = calendar.start_of_day(event.startDate);
  if (arguments.newDay) day = Events::range(*arguments.newDay == When::next ? When::today : *arguments.newDay).start;
  const auto start = calendar.setting_hour_minute(time->hour, time->minute, day);
  if (!start) return "Not moved: the calendar has no " + newTime + " on that day.";
  if (*start == event.startDate) return say("Not moved: that is when it is already.", "לא הוזז: זה כבר הזמן שלה.");

  const bool othersTold = std::any_of(event.attendees.begin(), event.attendees.end(),
                                      [](const auto& attendee) { return !attendee.isCurrentUser; });
  std::string details = title + "\n" + moment.string(event.startDate) + " → " + moment.string(*start);
  if (othersTold) details += say("\nThe people invited are told.", "\nהמוזמנים יקבלו עדכון.");
  if (!confirmed(say("Orvessa: move this meeting?", "להזיז את הפגישה?"), details, say("Move", "להזיז"))) {
    return say("Not moved: the user did not let it.", "לא הוזז: המשתמש לא אישר.");
  }
  const double length = event.endDate - event.startDate;
  event.startDate = *start;
  event.endDate = *start + length;
  try {
    store.saveEvent(event);
  } catch (const std::exception& e) {
    return std::string("Not moved: ") + e.what();
  }
  return say("Moved \"" + title + "\" to " + moment.string(*start) + ".",
             "\"" + title + "\" הוזזה ל" + moment.string(*start) + ".");
}

class ChangeEventTool final : public ToolOf<ChangeEvent::Arguments> {
 public:
  std::string name() const override { return "changeEvent"; }
  std::string description() const override {
    return "Move one of the user's meetings to another day or time, or answer its invitation: accept, maybe or "
           "decline";
  }
  using ToolOf<ChangeEvent::Arguments>::call;
  std::string call(const ChangeEvent::Arguments& arguments) override { return ChangeEvent::call(arguments); }
};

}  // namespace

fm::GenerationSchema ChangeEvent::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("search", "A word of the meeting's title, or a person in it", fm::Schema::string()),
       fm::Schema::property("day", std::string(changeDayGuide), whenChoice(), true),
       fm::Schema::property("change", "",
                            fm::Schema::choice("Change", std::vector<std::string>(changeNames.begin(), changeNames.end()))),
       fm::Schema::property("newDay", std::string(changeNewDayGuide), whenChoice(), true),
       fm::Schema::property("newTime", "To move it: the new start time, like 14:30, if it changes", fm::Schema::string(),
                            true)}));
}

ChangeEvent::Arguments ChangeEvent::Arguments::from(const fm::GeneratedContent& content) {
  auto day = [&](std::string_view key) -> std::optional<When> {
    if (auto text = content.optionalText(key)) return whenNamed(*text);
    return std::nullopt;
  };
  const std::string change = content.text("change");
  const auto at = std::find(changeNames.begin(), changeNames.end(), change);
  return {content.text("search"), day("day"),
          at == changeNames.end() ? Change::move : static_cast<Change>(at - changeNames.begin()), day("newDay"),
          content.optionalText("newTime")};
}

std::string ChangeEvent::call(const Arguments& arguments) {
  doing("Finding the meeting…", "מחפש את הפגישה…");
  const double now = base::clock().time();
  eventkit::EventStore store;
  if (!calendarAllowed(store)) return std::string(mayNotUseCalendar);
  const std::string search = base::text::lower(base::text::strip_chars(arguments.search, " \t"));
  const platform::Calendar calendar = platform::Calendar::current();
  const auto event = meetingFound(store, calendar, arguments, search, now);
  if (!event) return say("No meeting matched \"" + search + "\".", "אין פגישה שתואמת \"" + search + "\".");
  const platform::DateFormatter moment = meetingMoment(calendar, inHebrew ? "he" : "en");
  if (arguments.change == Change::move) return moved(*event, arguments, store, calendar, moment);
  return answered(*event, arguments.change, calendar, moment);
}

// The first line names the script for the simulated Mac's osascript. Calendar's English
// interface texts are what it looks for.
const std::string_view ChangeEvent::script = R"script(-- calendar answer
on run argv
	set meetingTitle to item 1 of argv
	set meetingTime to item 2 of argv
	set statusItem to item 6 of argv
	set answerButton to item 7 of argv
	tell application "Calendar"
		activate
		switch view to day view
		set shownDay to current date
		set day of shownDay to 1
		set year of shownDay to (item 3 of argv) as integer
		set month of shownDay to (item 4 of argv) as integer
		set day of shownDay to (item 5 of argv) as integer
		view calendar at shownDay
	end tell
	delay 1
	tell application "System Events"
		tell process "Calendar"
			set splitGroup to first UI element of window 1 whose role is "AXSplitGroup"
			set panel to first UI element of splitGroup whose role is "AXGroup"
			set meetings to first UI element of panel whose role is "AXList"
			set meeting to missing value
			repeat with candidate in UI elements of meetings
				set described to description of candidate
				if described starts with meetingTitle and described contains ("at " & meetingTime & " and ends") then
					set meeting to contents of candidate
					exit repeat
				end if
			end repeat
			if meeting is missing value then return "Calendar's day view has no " & meetingTitle & " at " & meetingTime
			perform action "AXPress" of meeting
			delay 1
			if description of first button of panel does not contain meetingTime then return "Calendar showed another meeting"
			if exists (first button of panel whose name is answerButton) then
				click (first button of panel whose name is answerButton)
				return "ok"
			end if
			set statusMenu to missing value
			repeat with candidate in pop up buttons of panel
				if (value of candidate as text) is in {"Accepted", "Maybe", "Declined"} then set statusMenu to contents of candidate
			end repeat
			if statusMenu is missing value then return "no Accept button nor My Status menu for it"
			click statusMenu
			delay 0.5
			try
				click menu item statusItem of menu 1 of statusMenu
			on error
				key code 53
				return "no " & statusItem & " in its My Status menu"
			end try
			return "ok"
		end tell
	end tell
end run)script";

std::shared_ptr<Tool> makeChangeEvent() { return std::make_shared<ChangeEventTool>(); }

}  // namespace vimbry::calendar
