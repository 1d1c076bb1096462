// "-- calendar answer": the simulated Mac's Calendar answering an invitation. The simulated Mac
// has no day view to click through, so the handler finds the meeting the script would (on the
// day given, its title starting with argument 1, starting at argument 2) and records the
// user's answer as Calendar does, in the PARTSTAT of the user's own attendee line of every
// component of that event in the calendar files.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "platform/programs/osascript/scripts.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "platform/stores/event_kit.h"
#include "platform/stores/event_kit_shared.h"
#include "platform/stores/ics_files.h"
#include "platform/system/sim_dir.h"

namespace osascript {
namespace {

const std::map<std::string, icalparameter_partstat>& statuses() {
  static const std::map<std::string, icalparameter_partstat> table{
      {"Accepted", ICAL_PARTSTAT_ACCEPTED}, {"Maybe", ICAL_PARTSTAT_TENTATIVE}, {"Declined", ICAL_PARTSTAT_DECLINED}};
  return table;
}

void answer_in(icalcomponent* calendar, const std::string& uid, icalparameter_partstat status) {
  const auto me = platform::eventkit::Owner::read();
  for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c != nullptr;
       c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (const char* id = icalcomponent_get_uid(c); id == nullptr || uid != id) continue;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY)) {
      const char* address = icalproperty_get_attendee(p);
      if (address == nullptr || !me.owns(address)) continue;
      icalproperty_remove_parameter_by_kind(p, ICAL_PARTSTAT_PARAMETER);
      icalproperty_add_parameter(p, icalparameter_new_partstat(status));
    }
  }
}

}  // namespace

int calendar_answer(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.iCal", "Calendar")) return refused;
  if (script.args.size() < 7) return execution_error(script, "Can’t get item 7 of argv.", -1728);
  const std::string& title = script.args[0];
  const std::string& time = script.args[1];
  const platform::Calendar local = platform::Calendar::current();
  std::optional<double> day;
  try {
    day = local.date(std::stoi(script.args[2]), std::stoi(script.args[3]), std::stoi(script.args[4]), 0, 0);
  } catch (const std::exception&) {
  }
  if (!day) return execution_error(script, "Can’t make the date.", -1700);

  const auto clock = platform::DateFormatter::fixed("HH:mm", local);
  std::optional<platform::eventkit::Event> meeting;
  for (auto& event : platform::eventkit::EventStore().events(*day, local.adding_days(*day, 1))) {
    if (event.title.rfind(title, 0) == 0 && clock.string(event.startDate) == time) {
      meeting = std::move(event);
      break;
    }
  }
  if (!meeting) {
    std::printf("Calendar's day view has no %s at %s\n", title.c_str(), time.c_str());
    return 0;
  }
  const bool invited = std::any_of(meeting->attendees.begin(), meeting->attendees.end(),
                                   [](const auto& attendee) { return attendee.isCurrentUser; });
  auto status = statuses().find(script.args[5]);
  if (!invited || !meeting->calendar) {
    std::printf("no Accept button nor My Status menu for it\n");
    return 0;
  }
  if (status == statuses().end()) {
    std::printf("no %s in its My Status menu\n", script.args[5].c_str());
    return 0;
  }
  platform::ics::change_file(platform::sim_dir() / "calendars", meeting->calendar->calendarIdentifier,
                             [&](icalcomponent* calendar) { answer_in(calendar, meeting->eventIdentifier, status->second); });
  std::printf("ok\n");
  return 0;
}

}  // namespace osascript
