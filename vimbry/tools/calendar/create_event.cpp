#include "vimbry/tools/calendar/create_event.h"

#include <algorithm>

#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/calendar_writes.h"
#include "vimbry/tools/calendar/events.h"

namespace vimbry::calendar {

namespace {

namespace fm = platform::fm;
namespace eventkit = platform::eventkit;

constexpr long long usualMinutes = 30;

// The day the event goes on: the week and month words, like "next", mean today.
double dayOf(When day) {
  if (day == When::next || day == When::thisWeek || day == When::nextWeek || day == When::nextMonth) day = When::today;
  return Events::range(day).start;
}

class CreateEventTool final : public ToolOf<CreateEvent::Arguments> {
 public:
  std::string name() const override { return "createEvent"; }
  std::string description() const override { return "Add a meeting or event to the user's calendar"; }
  using ToolOf<CreateEvent::Arguments>::call;
  std::string call(const CreateEvent::Arguments& arguments) override { return CreateEvent::call(arguments); }
};

}  // namespace

fm::GenerationSchema CreateEvent::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("title", "", fm::Schema::string()),
                    fm::Schema::property("day", std::string(createDayGuide), whenChoice()),
                    fm::Schema::property("time", "When it starts, like 14:30", fm::Schema::string()),
                    fm::Schema::property("minutes", "How long, in minutes", fm::Schema::integer(), true),
                    fm::Schema::property("location", "", fm::Schema::string(), true)}));
}

CreateEvent::Arguments CreateEvent::Arguments::from(const fm::GeneratedContent& content) {
  return {content.text("title"), whenNamed(content.text("day")).value_or(When::today), content.text("time"),
          content.optionalInteger("minutes"), content.optionalText("location")};
}

std::string eventIdLine(const std::string& identifier) { return "\nEvent id: " + identifier; }

std::string CreateEvent::call(const Arguments& arguments) {
  doing("Preparing the meeting…", "מכין את הפגישה…");
  eventkit::EventStore store;
  if (!calendarAllowed(store)) return std::string(mayNotUseCalendar);
  const auto time = clockTime(arguments.time);
  if (!time) return "Not a time: " + arguments.time;

  const platform::Calendar calendar = platform::Calendar::current();
  const auto start = calendar.setting_hour_minute(time->hour, time->minute, dayOf(arguments.day));
  if (!start) return "Not added: the calendar has no " + arguments.time + " on that day.";
  const long long minutes = std::max(arguments.minutes.value_or(usualMinutes), fewestMinutes);
  const auto end = meetingEnd(*start, minutes);
  if (!end) return "Not added: " + std::to_string(minutes) + " minutes is longer than a calendar can hold.";

  eventkit::Event event = store.newEvent();
  event.title = arguments.title;
  event.startDate = *start;
  event.endDate = *end;
  event.location = arguments.location;
  const std::string shownTime =
      meetingMoment(calendar, inHebrew ? "he" : "en").string(event.startDate) + ", " +
      std::to_string(minutes) + " min";

  std::string details = arguments.title + "\n" + shownTime;
  if (arguments.location) details += "\n" + *arguments.location;
  details += "\n" + (event.calendar ? event.calendar->title : "");
  if (!confirmed(say("Orvessa: add this to your calendar?", "להוסיף ליומן?"), details, say("Add", "הוסף"))) {
    return say("Not added: the user did not let it.", "לא נוסף: המשתמש לא אישר.");
  }
  try {
    store.saveEvent(event);
  } catch (const std::exception& e) {
    return std::string("Not added: ") + e.what();
  }
  return say("Added \"" + arguments.title + "\", " + shownTime + ", to the calendar. No one was invited.",
             "נוסף \"" + arguments.title + "\", " + shownTime + ", ליומן. לא נשלחו הזמנות.") +
         eventIdLine(event.eventIdentifier);
}

std::shared_ptr<Tool> makeCreateEvent() { return std::make_shared<CreateEventTool>(); }

}  // namespace vimbry::calendar
