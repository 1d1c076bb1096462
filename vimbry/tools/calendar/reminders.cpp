#include "vimbry/tools/calendar/reminders.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "platform/stores/event_kit.h"
#include "platform/stores/map_kit.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/events.h"
#include "vimbry/tools/clock_numbers.h"
#include "vimbry/tools/places/saved_places.h"
#include "vimbry/tools/places/whereabouts.h"

namespace vimbry::calendar {

namespace {

namespace fm = platform::fm;
namespace eventkit = platform::eventkit;
namespace mapkit = platform::mapkit;
using Action = Reminders::Action;

constexpr std::array<std::string_view, 3> actionNames{"list", "add", "complete"};
constexpr std::size_t remindersListed = 15;
constexpr std::size_t whichOneLines = 6;
constexpr double searchMetres = 100000;
constexpr double arrivalMetres = 150;

// Whether the user's own words name a time of day ("at 5", "9:30", "8pm", "בשעה").
bool namesTime(std::string_view words) {
  static const base::Regex time(R"re(\d{1,2}(?::\d\d|\s?(?:am|pm))|בשעה|\bat \d)re", base::re::IGNORECASE);
  return time.contains(words);
}

std::optional<double> dueDate(const eventkit::Reminder& reminder, const platform::Calendar& calendar) {
  const auto& due = reminder.dueDateComponents;
  if (!due) return std::nullopt;
  return calendar.date(due->year, due->month, due->day, due->hour.value_or(0), due->minute.value_or(0));
}

std::string list(std::vector<eventkit::Reminder> reminders) {
  const platform::Calendar calendar = platform::Calendar::current();
  // Undated reminders come after every dated one, in the store's order.
  auto dueOrLast = [&](const eventkit::Reminder& r) {
    return dueDate(r, calendar).value_or(std::numeric_limits<double>::infinity());
  };
  std::stable_sort(reminders.begin(), reminders.end(),
                   [&](const auto& a, const auto& b) { return dueOrLast(a) < dueOrLast(b); });
  if (reminders.empty()) return say("No reminders.", "אין תזכורות.");
  const auto format = platform::DateFormatter::from_template("EEEdMMMHHmm", inHebrew ? "he" : "en", calendar);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < reminders.size() && i < remindersListed; ++i) {
    std::string line = "- " + reminders[i].title;
    if (auto due = dueDate(reminders[i], calendar)) line += " (" + format.string(*due) + ")";
    lines.push_back(std::move(line));
  }
  return base::text::join(lines, "\n");
}

std::string complete(eventkit::EventStore& store, std::vector<eventkit::Reminder> reminders, const std::string& query) {
  std::vector<eventkit::Reminder> matches;
  if (!query.empty()) {
    for (auto& reminder : reminders) {
      if (holds(reminder.title, query)) matches.push_back(std::move(reminder));
    }
  }
  if (matches.empty()) {
    return say("No open reminder like \"" + query + "\".", "אין תזכורת פתוחה כמו \"" + query + "\".");
  }
  if (matches.size() > 1) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < matches.size() && i < whichOneLines; ++i) lines.push_back("- " + matches[i].title);
    return say("Which one? Ask the user:\n", "איזו מהן? שאל את המשתמש:\n") + base::text::join(lines, "\n");
  }
  eventkit::Reminder& done = matches.front();
  done.completed = true;
  try {
    store.saveReminder(done);
  } catch (const std::exception& e) {
    return std::string("Not done: ") + e.what();
  }
  acted = true;
  return say("Marked \"" + done.title + "\" done.", "התזכורת \"" + done.title + "\" סומנה כבוצעה.");
}

// The moment the reminder is due, from its day word and its clock time; nothing when neither
// makes one.
std::optional<double> dueMoment(const Reminders::Arguments& arguments) {
  std::optional<double> due;
  if (arguments.day) {
    When day = *arguments.day;
    if (day == When::thisWeek || day == When::nextWeek || day == When::nextMonth) day = When::today;
    due = Events::range(day).start;
  }
  if (!arguments.time) return due;
  const std::vector<long long> numbers = tools::clockNumbers(*arguments.time);
  if (numbers.empty() || numbers[0] < 0 || numbers[0] > 23) return due;
  const long long minute = numbers.size() > 1 ? numbers[1] : 0;
  if (minute < std::numeric_limits<int>::min() || minute > std::numeric_limits<int>::max()) return std::nullopt;
  const platform::Calendar calendar = platform::Calendar::current();
  const double now = base::clock().time();
  auto moment = calendar.setting_hour_minute(static_cast<int>(numbers[0]), static_cast<int>(minute), due.value_or(now));
  if (moment && *moment < now && !arguments.day) moment = calendar.adding_days(*moment, 1);
  return moment;
}

struct Arrival {
  std::optional<eventkit::Alarm> alarm;
  std::string refusal;  // why nothing may be saved, when there is no alarm
};

// The arrival alarm at the place the user named: a saved place by its remembered address,
// else the words themselves, found on the map near the user.
Arrival arrivalAt(const std::string& place) {
  std::string searched = place;
  for (const SavedPlace& saved : savedPlaces) {
    if (!places::placeNamed(saved, place)) continue;
    const std::string address = places::savedAddress(saved.address).value_or(place);
    if (address == place) {
      return {std::nullopt, say("Not added: the user's " + std::string(saved.name) +
                                    " address is not saved. Ask for it, and remember their answer.",
                                "לא נוסף: הכתובת של המשתמש לא שמורה. בקש אותה, וזכור את התשובה.")};
    }
    searched = address;
    break;
  }
  mapkit::LocalSearchRequest request{searched};
  try {
    auto here = places::whereabouts();
    if (here && !here->rough) {
      request.region =
          mapkit::MKCoordinateRegionMakeWithDistance({here->lat, here->lon}, searchMetres, searchMetres);
    }
  } catch (const std::exception&) {
    // Without the user's position the whole map is searched.
  }
  std::vector<mapkit::MapItem> found;
  try {
    found = mapkit::local_search(request);
  } catch (const std::exception&) {
  }
  if (found.empty()) {
    return {std::nullopt, say("Not added: no place called " + place + " found.", "לא נוסף: לא נמצא מקום בשם " + place + ".")};
  }
  const mapkit::MapItem& first = found.front();
  eventkit::Alarm alarm;
  alarm.structuredLocation = eventkit::StructuredLocation{first.name.empty() ? place : first.name,
                                                          std::pair{first.location.latitude, first.location.longitude},
                                                          arrivalMetres};
  alarm.proximity = eventkit::Proximity::enter;
  return {alarm, ""};
}

std::string add(eventkit::EventStore& store, const Reminders::Arguments& arguments, const std::string& title) {
  if (title.empty()) return say("Not added: what should it say?", "לא נוסף: מה לכתוב בתזכורת?");
  eventkit::Reminder reminder = store.newReminder();
  reminder.title = title;
  const std::string place = base::text::strip(arguments.place.value_or(""));
  if (place.empty() || namesTime(typed(userMessage.get()))) {
    if (auto due = dueMoment(arguments)) {
      const auto c = platform::Calendar::current().components(*due);
      reminder.dueDateComponents = eventkit::DueComponents{c.year, c.month, c.day, c.hour, c.minute};
      if (arguments.time) reminder.alarms.push_back(eventkit::Alarm{*due, std::nullopt, eventkit::Proximity::none});
    }
  }
  std::string arrivalWords;
  if (!place.empty()) {
    Arrival arrival = arrivalAt(place);
    if (!arrival.alarm) return arrival.refusal;
    const std::string& name = arrival.alarm->structuredLocation->title;
    arrivalWords = say(", when you get to " + name, ", כשתגיע ל" + name);
    reminder.alarms.push_back(*arrival.alarm);
  }
  try {
    store.saveReminder(reminder);
  } catch (const std::exception& e) {
    return std::string("Not added: ") + e.what();
  }
  acted = true;
  return say("Added the reminder \"" + title + "\"" + arrivalWords + ".",
             "נוספה התזכורת \"" + title + "\"" + arrivalWords + ".");
}

class RemindersTool final : public ToolOf<Reminders::Arguments> {
 public:
  std::string name() const override { return "reminders"; }
  std::string description() const override { return "The user's reminders: list them, add one, or mark one done"; }
  using ToolOf<Reminders::Arguments>::call;
  std::string call(const Reminders::Arguments& arguments) override { return Reminders::call(arguments); }
};

}  // namespace

fm::GenerationSchema Reminders::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("action", "",
                            fm::Schema::choice("Action", std::vector<std::string>(actionNames.begin(), actionNames.end()))),
       fm::Schema::property("title", "The reminder's text, to add one or find the one done", fm::Schema::string(), true),
       fm::Schema::property("day", std::string(reminderDayGuide), whenChoice(), true),
       fm::Schema::property("time", "The time it is due, like 10:00", fm::Schema::string(), true),
       fm::Schema::property("place",
                            "Only to remind when the user gets somewhere (\"when I get to the office\", \"כשאגיע "
                            "הביתה\"): the place or address. It rings on arriving there, on their iPhone too",
                            fm::Schema::string(), true)}));
}

Reminders::Arguments Reminders::Arguments::from(const fm::GeneratedContent& content) {
  const std::string action = content.text("action");
  const auto at = std::find(actionNames.begin(), actionNames.end(), action);
  Arguments arguments;
  arguments.action = static_cast<Action>(at == actionNames.end() ? 0 : at - actionNames.begin());
  arguments.title = content.optionalText("title");
  if (auto day = content.optionalText("day")) arguments.day = whenNamed(*day);
  arguments.time = content.optionalText("time");
  arguments.place = content.optionalText("place");
  return arguments;
}

std::string Reminders::call(const Arguments& arguments) {
  doing("Checking your reminders…", "בודק את התזכורות…");
  eventkit::EventStore store;
  bool allowed = false;
  try {
    allowed = store.requestFullAccessToReminders();
  } catch (const std::exception&) {
  }
  if (!allowed) return "Orvessa may not use Reminders: System Settings, Privacy & Security, Reminders";
  std::vector<eventkit::Reminder> reminders = store.incompleteReminders();
  const std::string query = base::text::strip(arguments.title.value_or(""));

  switch (arguments.action) {
    case Action::complete:
      return complete(store, std::move(reminders), query);
    case Action::add:
      return add(store, arguments, query);
    case Action::list:
      break;
  }
  if (!places::asksForReminder(typed(userMessage.get()))) return list(std::move(reminders));
  if (!query.empty() || arguments.place) return add(store, arguments, query);
  return say("The user asked to add a reminder, not to list them: call reminders again with action add, its title, "
             "and the place or time they said.",
             "המשתמש ביקש להוסיף תזכורת, לא לראות את התזכורות: קרא שוב ל-reminders עם action add, הכותרת, והמקום או "
             "השעה שאמר.");
}

std::shared_ptr<Tool> makeReminders() { return std::make_shared<RemindersTool>(); }

}  // namespace vimbry::calendar
