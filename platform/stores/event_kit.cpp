#include "platform/stores/event_kit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "base/clock.h"
#include "base/uuid.h"
#include "platform/stores/calendar.h"
#include "platform/stores/event_kit_shared.h"
#include "platform/stores/ical_values.h"
#include "platform/stores/ics_files.h"
#include "platform/system/sim_dir.h"

namespace platform::eventkit {
namespace {

using ics::epoch_of;

// Iterations past which a repeating rule is taken to have no more occurrences in reach.
constexpr int MAX_OCCURRENCES = 100'000;

std::filesystem::path calendars() { return sim_dir() / "calendars"; }

ParticipantStatus status_of(icalproperty* p) {
  icalparameter* param = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
  if (param == nullptr) return ParticipantStatus::pending;  // the standard's default, NEEDS-ACTION
  switch (icalparameter_get_partstat(param)) {
    case ICAL_PARTSTAT_NEEDSACTION: return ParticipantStatus::pending;
    case ICAL_PARTSTAT_ACCEPTED: return ParticipantStatus::accepted;
    case ICAL_PARTSTAT_DECLINED: return ParticipantStatus::declined;
    case ICAL_PARTSTAT_TENTATIVE: return ParticipantStatus::tentative;
    case ICAL_PARTSTAT_DELEGATED: return ParticipantStatus::delegated;
    case ICAL_PARTSTAT_COMPLETED: return ParticipantStatus::completed;
    case ICAL_PARTSTAT_INPROCESS: return ParticipantStatus::inProcess;
    default: return ParticipantStatus::unknown;
  }
}

Participant participant_of(icalproperty* p, const Owner& me) {
  Participant who;
  if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER)) {
    if (const char* name = icalparameter_get_cn(cn)) who.name = name;
  }
  if (const char* address = icalvalue_get_caladdress(icalproperty_get_value(p))) who.url = address;
  who.isCurrentUser = me.owns(who.url);
  who.participantStatus = status_of(p);
  return who;
}

// The time span of one event component, by its own times.
struct Times {
  double start = 0;
  double end = 0;
  bool allDay = false;
};

Times times_of(icalcomponent* c, const Calendar& local) {
  Times t;
  icaltimetype start = icalcomponent_get_dtstart(c);
  t.allDay = start.is_date;
  t.start = epoch_of(start, local);
  if (icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY) != nullptr) {
    t.end = epoch_of(icalcomponent_get_dtend(c), local);
  } else if (icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY) != nullptr) {
    t.end = t.start + icaldurationtype_as_int(icalcomponent_get_duration(c));
  } else {
    t.end = t.allDay ? local.adding_days(t.start, 1) : t.start;
  }
  return t;
}

// Days as comparable numbers, read from a time as written, without its zone.
int day_number(const icaltimetype& t) { return t.year * 10000 + t.month * 100 + t.day; }

// Whether an event's own days, read without their zones, can reach the span's days widened by
// two days each way: no zone moves a time by a day, so the dear zone conversion is spared for
// the many events of other days. An event without an end of its own is always looked at.
bool may_reach(icalcomponent* c, ics::DayRange days) {
  icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
  icalproperty* end = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY);
  if (start == nullptr || end == nullptr) return true;
  return day_number(icalproperty_get_dtstart(start)) <= days.last && day_number(icalproperty_get_dtend(end)) >= days.first;
}

// The days an event must reach to be in the span: its days widened by two each way, as
// may_reach reads them; every day for a span of all time.
ics::DayRange days_around(double span_start, double span_end, const Calendar& local) {
  if (span_start < -1e14 || span_end > 1e14) return {};
  return {day_number(ics::local_date(local.adding_days(span_start, -2), local)),
          day_number(ics::local_date(local.adding_days(span_end, 2), local))};
}

bool overlaps(double start, double end, double span_start, double span_end) {
  if (start >= span_end) return false;
  return end > span_start || (start == end && start >= span_start);
}

std::optional<double> recurrence_id_of(icalcomponent* c, const Calendar& local) {
  if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) == nullptr) return std::nullopt;
  return epoch_of(icalcomponent_get_recurrenceid(c), local);
}

bool repeats(icalcomponent* c) {
  return icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) != nullptr ||
         icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY) != nullptr;
}

std::string uid_of(icalcomponent* c) {
  const char* uid = icalcomponent_get_uid(c);
  return uid != nullptr ? uid : "";
}

// The moments a series' own times give (RRULE and RDATE, less EXDATE), in time order, each
// passed to take until it answers false. The first start is the series' DTSTART.
void series_starts(icalcomponent* master, const Calendar& local, const std::function<bool(double)>& take) {
  icaltimetype dtstart = icalcomponent_get_dtstart(master);
  std::vector<double> excluded;
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
    excluded.push_back(epoch_of(icalproperty_get_datetime_with_component(p, master), local));
  }
  std::vector<double> extra;
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
    icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    icaltimetype when = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
    if (icaltime_is_null_time(when)) continue;
    if (when.zone == nullptr && !when.is_date) when.zone = dtstart.zone;
    extra.push_back(epoch_of(when, local));
  }
  std::sort(extra.begin(), extra.end());
  auto is_excluded = [&](double t) { return std::find(excluded.begin(), excluded.end(), t) != excluded.end(); };
  auto extra_it = extra.begin();
  double last = -1e300;
  // Merges the rule's moments with the extra dates, each moment once.
  auto emit = [&](double t) {
    if (t <= last) return true;
    last = t;
    return is_excluded(t) || take(t);
  };
  auto flush_until = [&](double t) {
    while (extra_it != extra.end() && *extra_it < t) {
      if (!emit(*extra_it++)) return false;
    }
    return true;
  };

  icalproperty* rrule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
  if (rrule == nullptr) {
    if (!emit(epoch_of(dtstart, local))) return;
  } else {
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), dtstart);
    if (it == nullptr) return;
    for (int n = 0; n < MAX_OCCURRENCES; ++n) {
      icaltimetype next = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(next)) break;
      next.zone = dtstart.zone;
      double t = epoch_of(next, local);
      if (!flush_until(t) || !emit(t)) break;
    }
    icalrecur_iterator_free(it);
  }
  flush_until(1e300);
}

class Reader {
 public:
  Reader() : local_(Calendar::current()), me_(Owner::read()) {}

  Event event_of(icalcomponent* c, const CalendarRef& calendar, const Times& t, std::optional<double> occurrence) const {
    Event e;
    e.eventIdentifier = uid_of(c);
    e.calendar = calendar;
    e.title = ics::text_of(c, ICAL_SUMMARY_PROPERTY).value_or("");
    e.startDate = t.start;
    e.endDate = t.end;
    e.isAllDay = t.allDay;
    e.location = ics::text_of(c, ICAL_LOCATION_PROPERTY);
    e.URL = ics::text_of(c, ICAL_URL_PROPERTY);
    e.notes = ics::text_of(c, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY)) {
      Participant organizer;
      if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER)) {
        if (const char* name = icalparameter_get_cn(cn)) organizer.name = name;
      }
      if (const char* address = icalproperty_get_organizer(p)) organizer.url = address;
      organizer.isCurrentUser = me_.owns(organizer.url);
      organizer.participantStatus = ParticipantStatus::unknown;
      e.organizer = organizer;
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY)) {
      e.attendees.push_back(participant_of(p, me_));
    }
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_TRANSP_PROPERTY)) {
      icalproperty_transp transp = icalproperty_get_transp(p);
      e.availability = transp == ICAL_TRANSP_TRANSPARENT || transp == ICAL_TRANSP_TRANSPARENTNOCONFLICT
                           ? Availability::free
                           : Availability::busy;
    }
    e.occurrenceDate = occurrence;
    return e;
  }

  // The occurrences of one calendar's events, in file order, each series' in time order, for
  // as long as take answers true. A series' overrides are found by UID in the same file. With
  // only_uid, that event alone, and of a series no more than its first occurrence.
  bool each_occurrence(const ics::CalendarFile& file, double span_start, double span_end,
                       const std::function<bool(Event)>& take, std::string_view only_uid = {}) const {
    icalcomponent* root = file.root.get();
    const CalendarRef calendar{file.id, file.title};
    std::map<std::string, std::vector<icalcomponent*>, std::less<>> overrides;
    std::vector<std::string> masters_that_repeat;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
      if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
        overrides[uid_of(c)].push_back(c);
      } else if (repeats(c)) {
        masters_that_repeat.push_back(uid_of(c));
      }
    }
    const ics::DayRange days = days_around(span_start, span_end, local_);
    auto has_master = [&](const std::string& uid) {
      return std::find(masters_that_repeat.begin(), masters_that_repeat.end(), uid) != masters_that_repeat.end();
    };

    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
      std::string uid = uid_of(c);
      if (!only_uid.empty() && uid != only_uid) continue;
      bool is_override = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
      if (is_override && has_master(uid)) continue;  // shown with its series
      if (is_override || !repeats(c)) {
        if (!may_reach(c, days)) continue;
        Times t = times_of(c, local_);
        if (overlaps(t.start, t.end, span_start, span_end) && !take(event_of(c, calendar, t, std::nullopt))) {
          return false;
        }
        continue;
      }
      if (!series(c, calendar, overrides[uid], span_start, span_end, take, !only_uid.empty())) return false;
    }
    return true;
  }

  const Calendar& local() const { return local_; }

 private:
  bool series(icalcomponent* master, const CalendarRef& calendar, const std::vector<icalcomponent*>& moved,
              double span_start, double span_end, const std::function<bool(Event)>& take, bool first_only) const {
    Times own = times_of(master, local_);
    double length = own.end - own.start;
    std::map<double, icalcomponent*> overridden;
    for (icalcomponent* o : moved) overridden[*recurrence_id_of(o, local_)] = o;

    // Occurrences in the span: the series' own, and overrides wherever their original was.
    std::vector<std::pair<double, Event>> found;
    series_starts(master, local_, [&](double start) {
      if (start >= span_end) return false;
      if (overridden.count(start)) return true;
      double end = own.allDay ? local_.adding_days(start, static_cast<int>(std::lround(length / 86400.0))) : start + length;
      if (overlaps(start, end, span_start, span_end)) {
        found.emplace_back(start, event_of(master, calendar, {start, end, own.allDay}, start));
      }
      return !(first_only && !found.empty());
    });
    for (auto [original, o] : overridden) {
      if (excluded(master, original)) continue;
      Times t = times_of(o, local_);
      if (overlaps(t.start, t.end, span_start, span_end)) found.emplace_back(t.start, event_of(o, calendar, t, original));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [start, event] : found) {
      if (!take(std::move(event))) return false;
    }
    return true;
  }

  bool excluded(icalcomponent* master, double original) const {
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
      if (epoch_of(icalproperty_get_datetime_with_component(p, master), local_) == original) return true;
    }
    return false;
  }

  Calendar local_;
  Owner me_;
};

// The component's own UID and, for an override, its original start, as a lookup key.
icalcomponent* find_component(icalcomponent* root, std::string_view uid, std::optional<double> occurrence,
                              const Calendar& local) {
  for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c != nullptr;
       c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
    if (uid_of(c) != uid) continue;
    if (recurrence_id_of(c, local) == occurrence) return c;
  }
  return nullptr;
}

void set_time(icalcomponent* c, icalproperty_kind kind, double epoch, bool all_day, const Calendar& local) {
  icaltimetype t = all_day ? ics::local_date(epoch, local) : ics::utc_time(epoch);
  icalproperty* p = kind == ICAL_DTSTART_PROPERTY ? icalproperty_new_dtstart(t) : icalproperty_new_dtend(t);
  if (all_day) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
  ics::replace(c, kind, p);
}

void set_text(icalcomponent* c, icalproperty_kind kind, const std::optional<std::string>& text) {
  icalproperty* p = nullptr;
  if (text) {
    p = icalproperty_new(kind);
    icalproperty_set_value(p, kind == ICAL_URL_PROPERTY ? icalvalue_new_uri(text->c_str())
                                                        : icalvalue_new_text(text->c_str()));
  }
  ics::replace(c, kind, p);
}

// What a save changes of an event; its people, repetition and anything else stay as stored.
void write_fields(icalcomponent* c, const Event& e, const Calendar& local) {
  set_text(c, ICAL_SUMMARY_PROPERTY, e.title);
  set_time(c, ICAL_DTSTART_PROPERTY, e.startDate, e.isAllDay, local);
  set_time(c, ICAL_DTEND_PROPERTY, e.endDate, e.isAllDay, local);
  ics::replace(c, ICAL_DURATION_PROPERTY, nullptr);
  set_text(c, ICAL_LOCATION_PROPERTY, e.location);
  set_text(c, ICAL_URL_PROPERTY, e.URL);
  set_text(c, ICAL_DESCRIPTION_PROPERTY, e.notes);
  ics::replace(c, ICAL_TRANSP_PROPERTY,
               e.availability == Availability::free ? icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT) : nullptr);
  ics::replace(c, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(ics::utc_time(base::clock().time())));
}

// A new override of one occurrence: the series' component without its repetition.
icalcomponent* override_of(icalcomponent* master, double original, const Calendar& local) {
  icalcomponent* o = icalcomponent_new_clone(master);
  for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY}) {
    ics::replace(o, kind, nullptr);
  }
  bool all_day = icalcomponent_get_dtstart(master).is_date;
  icalproperty* id = icalproperty_new_recurrenceid(all_day ? ics::local_date(original, local) : ics::utc_time(original));
  if (all_day) icalproperty_add_parameter(id, icalparameter_new_value(ICAL_VALUE_DATE));
  icalcomponent_add_property(o, id);
  return o;
}

void remove_component(icalcomponent* root, icalcomponent* c) {
  icalcomponent_remove_component(root, c);
  icalcomponent_free(c);
}

}  // namespace

bool EventStore::requestFullAccessToEvents() { return privacy::request_full_access_to_events(); }
bool EventStore::requestFullAccessToReminders() { return privacy::request_full_access_to_reminders(); }

privacy::Authorization EventStore::authorizationStatus(EntityType type) {
  return privacy::status(type == EntityType::event ? privacy::Service::events : privacy::Service::reminders);
}

std::vector<Event> EventStore::events(double start, double end) const {
  std::vector<Event> found;
  if (!may_use(EntityType::event)) return found;
  Reader reader;
  for (const auto& file : ics::read_folder(calendars(), days_around(start, end, reader.local()))) {
    reader.each_occurrence(file, start, end, [&](Event e) {
      found.push_back(std::move(e));
      return true;
    });
  }
  return found;
}

std::optional<Event> EventStore::eventWithIdentifier(std::string_view identifier) const {
  if (!may_use(EntityType::event) || identifier.empty()) return std::nullopt;
  Reader reader;
  for (const auto& file : ics::read_folder(calendars())) {
    std::optional<Event> first;
    // The series' occurrences come in time order, so the first one taken is the first.
    reader.each_occurrence(file, -1e15, 1e15, [&](Event e) {
      first = std::move(e);
      return false;
    }, identifier);
    if (first) return first;
  }
  return std::nullopt;
}

std::optional<CalendarRef> EventStore::defaultCalendarForNewEvents() const {
  return default_calendar("defaultCalendar", calendars());
}

Event EventStore::newEvent() const {
  Event e;
  e.calendar = defaultCalendarForNewEvents();
  return e;
}

void EventStore::saveEvent(Event& event) {
  require_access(EntityType::event);
  if (!event.calendar) throw Error("No calendar has been set.");
  if (event.endDate < event.startDate) throw Error("The start date must be before the end date.");
  const Calendar local = Calendar::current();
  std::string uid = event.eventIdentifier.empty() ? base::uuid_string() : event.eventIdentifier;
  ics::change_file(calendars(), event.calendar->calendarIdentifier, [&](icalcomponent* root) {
    icalcomponent* c = nullptr;
    if (event.eventIdentifier.empty()) {
      c = icalcomponent_new(ICAL_VEVENT_COMPONENT);
      icalcomponent_set_uid(c, uid.c_str());
      icalcomponent_add_component(root, c);
    } else if (!(c = find_component(root, uid, event.occurrenceDate, local))) {
      icalcomponent* master = event.occurrenceDate ? find_component(root, uid, std::nullopt, local) : nullptr;
      if (master == nullptr) throw Error("The event is not in the calendar.");
      c = override_of(master, *event.occurrenceDate, local);
      icalcomponent_add_component(root, c);
    }
    write_fields(c, event, local);
  });
  event.eventIdentifier = uid;
}

void EventStore::removeEvent(const Event& event) {
  require_access(EntityType::event);
  if (event.eventIdentifier.empty() || !event.calendar) throw Error("The event is not in the calendar.");
  const Calendar local = Calendar::current();
  ics::change_file(calendars(), event.calendar->calendarIdentifier, [&](icalcomponent* root) {
    icalcomponent* master = find_component(root, event.eventIdentifier, std::nullopt, local);
    if (event.occurrenceDate) {
      if (master == nullptr) throw Error("The event is not in the calendar.");
      bool all_day = icalcomponent_get_dtstart(master).is_date;
      icalproperty* exdate = icalproperty_new_exdate(all_day ? ics::local_date(*event.occurrenceDate, local)
                                                             : ics::utc_time(*event.occurrenceDate));
      if (all_day) icalproperty_add_parameter(exdate, icalparameter_new_value(ICAL_VALUE_DATE));
      icalcomponent_add_property(master, exdate);
      if (icalcomponent* moved = find_component(root, event.eventIdentifier, event.occurrenceDate, local)) {
        remove_component(root, moved);
      }
      return;
    }
    bool removed = false;
    while (icalcomponent* c = find_component(root, event.eventIdentifier, std::nullopt, local)) {
      remove_component(root, c);
      removed = true;
    }
    if (!removed) throw Error("The event is not in the calendar.");
  });
}

}  // namespace platform::eventkit
