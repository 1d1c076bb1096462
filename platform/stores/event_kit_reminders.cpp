// The reminder half of the event store: VTODO components in sim_dir()/reminders/. Due-date
// components are written as floating local times (a date alone without an hour), alarms as
// VALARMs: an absolute trigger, or an arrival (departure) place. libical reads no RFC 9074
// PROXIMITY or VLOCATION, so the place is kept in X- properties of the alarm:
//   X-PROXIMITY:ARRIVE | DEPART, X-LOCATION-TITLE, X-LOCATION-GEO:<lat>,<lon>, X-LOCATION-RADIUS
#include "base/clock.h"
#include "base/decimal.h"
#include "base/uuid.h"
#include "platform/stores/calendar.h"
#include "platform/stores/event_kit.h"
#include "platform/stores/event_kit_shared.h"
#include "platform/stores/ical_values.h"
#include "platform/stores/ics_files.h"
#include "platform/system/sim_dir.h"

namespace platform::eventkit {
namespace {

std::filesystem::path lists() { return sim_dir() / "reminders"; }

bool is_completed(icalcomponent* c) {
  if (icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY) != nullptr) return true;
  icalproperty* status = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
  return status != nullptr && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED;
}

std::optional<DueComponents> due_of(icalcomponent* c, const Calendar& local) {
  icalproperty* p = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
  if (p == nullptr) return std::nullopt;
  icaltimetype due = icalproperty_get_datetime_with_component(p, c);
  if (icaltime_is_null_time(due)) return std::nullopt;
  if (due.is_date) return DueComponents{due.year, due.month, due.day, std::nullopt, std::nullopt};
  if (due.zone != nullptr) {
    DateComponents d = local.components(ics::epoch_of(due, local));
    return DueComponents{d.year, d.month, d.day, d.hour, d.minute};
  }
  return DueComponents{due.year, due.month, due.day, due.hour, due.minute};
}

std::optional<double> number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  try {
    return std::stod(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Alarm alarm_of(icalcomponent* a, const Calendar& local) {
  Alarm alarm;
  if (icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY)) {
    icaltriggertype trigger = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(trigger.time)) alarm.absoluteDate = ics::epoch_of(trigger.time, local);
  }
  auto proximity = ics::x_text_of(a, "X-PROXIMITY");
  if (proximity == "ARRIVE") alarm.proximity = Proximity::enter;
  if (proximity == "DEPART") alarm.proximity = Proximity::leave;
  if (auto title = ics::x_text_of(a, "X-LOCATION-TITLE")) {
    StructuredLocation place;
    place.title = *title;
    if (auto geo = ics::x_text_of(a, "X-LOCATION-GEO")) {
      auto comma = geo->find(',');
      auto lat = number(geo->substr(0, comma));
      auto lon = comma == std::string::npos ? std::nullopt : number(geo->substr(comma + 1));
      if (lat && lon) place.geoLocation = std::pair{*lat, *lon};
    }
    place.radius = number(ics::x_text_of(a, "X-LOCATION-RADIUS")).value_or(0);
    alarm.structuredLocation = place;
  }
  return alarm;
}

Reminder reminder_of(icalcomponent* c, const CalendarRef& list, const Calendar& local) {
  Reminder r;
  r.calendarItemIdentifier = icalcomponent_get_uid(c) != nullptr ? icalcomponent_get_uid(c) : "";
  r.calendar = list;
  r.title = ics::text_of(c, ICAL_SUMMARY_PROPERTY).value_or("");
  r.dueDateComponents = due_of(c, local);
  r.completed = is_completed(c);
  for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a != nullptr;
       a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
    r.alarms.push_back(alarm_of(a, local));
  }
  return r;
}

icalcomponent* valarm_of(const Alarm& alarm) {
  icalcomponent* a = icalcomponent_new(ICAL_VALARM_COMPONENT);
  icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  icalcomponent_add_property(a, icalproperty_new_description("Reminder"));
  if (alarm.absoluteDate) {
    icaltriggertype trigger = icaltriggertype_from_int(0);
    trigger.time = ics::utc_time(*alarm.absoluteDate);
    icalproperty* p = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(a, p);
  }
  if (alarm.proximity != Proximity::none) {
    ics::replace_x(a, "X-PROXIMITY", alarm.proximity == Proximity::enter ? "ARRIVE" : "DEPART");
  }
  if (const auto& place = alarm.structuredLocation) {
    ics::replace_x(a, "X-LOCATION-TITLE", place->title);
    if (place->geoLocation) {
      ics::replace_x(a, "X-LOCATION-GEO",
                     base::shortest_decimal(place->geoLocation->first) + "," + base::shortest_decimal(place->geoLocation->second));
    }
    ics::replace_x(a, "X-LOCATION-RADIUS", base::shortest_decimal(place->radius));
  }
  return a;
}

void write_fields(icalcomponent* c, const Reminder& r) {
  icalproperty* summary = icalproperty_new_summary(r.title.c_str());
  ics::replace(c, ICAL_SUMMARY_PROPERTY, summary);
  icalproperty* due = nullptr;
  if (const auto& d = r.dueDateComponents) {
    icaltimetype t = icaltime_null_time();
    t.year = d->year;
    t.month = d->month;
    t.day = d->day;
    t.is_date = !d->hour.has_value();
    t.hour = d->hour.value_or(0);
    t.minute = d->minute.value_or(0);
    due = icalproperty_new_due(t);
    if (t.is_date) icalproperty_add_parameter(due, icalparameter_new_value(ICAL_VALUE_DATE));
  }
  ics::replace(c, ICAL_DUE_PROPERTY, due);
  ics::replace(c, ICAL_STATUS_PROPERTY,
               icalproperty_new_status(r.completed ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
  bool was_completed = icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY) != nullptr;
  if (!r.completed) {
    ics::replace(c, ICAL_COMPLETED_PROPERTY, nullptr);
  } else if (!was_completed) {
    ics::replace(c, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(ics::utc_time(base::clock().time())));
  }
  while (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT)) {
    icalcomponent_remove_component(c, a);
    icalcomponent_free(a);
  }
  for (const Alarm& alarm : r.alarms) icalcomponent_add_component(c, valarm_of(alarm));
  ics::replace(c, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(ics::utc_time(base::clock().time())));
}

icalcomponent* find_todo(icalcomponent* root, std::string_view uid) {
  for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); c != nullptr;
       c = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT)) {
    const char* id = icalcomponent_get_uid(c);
    if (id != nullptr && id == uid) return c;
  }
  return nullptr;
}

}  // namespace

std::vector<Reminder> EventStore::incompleteReminders() const {
  std::vector<Reminder> found;
  if (!may_use(EntityType::reminder)) return found;
  const Calendar local = Calendar::current();
  for (const auto& file : ics::read_folder(lists())) {
    const CalendarRef list{file.id, file.title};
    for (icalcomponent* c = icalcomponent_get_first_component(file.root.get(), ICAL_VTODO_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(file.root.get(), ICAL_VTODO_COMPONENT)) {
      if (!is_completed(c)) found.push_back(reminder_of(c, list, local));
    }
  }
  return found;
}

std::optional<CalendarRef> EventStore::defaultCalendarForNewReminders() const {
  return default_calendar("defaultList", lists());
}

Reminder EventStore::newReminder() const {
  Reminder r;
  r.calendar = defaultCalendarForNewReminders();
  return r;
}

void EventStore::saveReminder(Reminder& reminder) {
  require_access(EntityType::reminder);
  if (!reminder.calendar) throw Error("No calendar has been set.");
  std::string uid = reminder.calendarItemIdentifier.empty() ? base::uuid_string() : reminder.calendarItemIdentifier;
  ics::change_file(lists(), reminder.calendar->calendarIdentifier, [&](icalcomponent* root) {
    icalcomponent* c = nullptr;
    if (reminder.calendarItemIdentifier.empty()) {
      c = icalcomponent_new(ICAL_VTODO_COMPONENT);
      icalcomponent_set_uid(c, uid.c_str());
      icalcomponent_add_component(root, c);
    } else if (!(c = find_todo(root, uid))) {
      throw Error("The reminder is not in its list.");
    }
    write_fields(c, reminder);
  });
  reminder.calendarItemIdentifier = uid;
}

}  // namespace platform::eventkit
