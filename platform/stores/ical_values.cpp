#include "platform/stores/ical_values.h"

#include <string_view>

namespace platform::ics {

std::optional<std::string> text_of(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(component, kind);
  if (p == nullptr) return std::nullopt;
  icalvalue* v = icalproperty_get_value(p);
  if (v == nullptr) return std::nullopt;
  // Text values come back unescaped only through their own getter.
  const char* value = icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : icalvalue_as_ical_string(v);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> x_text_of(icalcomponent* component, const char* name) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* x_name = icalproperty_get_x_name(p);
    if (x_name != nullptr && std::string_view(x_name) == name) {
      const char* value = icalproperty_get_x(p);
      return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  return std::nullopt;
}

void replace(icalcomponent* component, icalproperty_kind kind, icalproperty* made) {
  while (icalproperty* p = icalcomponent_get_first_property(component, kind)) {
    icalcomponent_remove_property(component, p);
    icalproperty_free(p);
  }
  if (made != nullptr) icalcomponent_add_property(component, made);
}

void replace_x(icalcomponent* component, const char* name, const std::optional<std::string>& value) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;) {
    icalproperty* next = icalcomponent_get_next_property(component, ICAL_X_PROPERTY);
    const char* x_name = icalproperty_get_x_name(p);
    if (x_name != nullptr && std::string_view(x_name) == name) {
      icalcomponent_remove_property(component, p);
      icalproperty_free(p);
    }
    p = next;
  }
  if (!value) return;
  icalproperty* made = icalproperty_new_x(value->c_str());
  icalproperty_set_x_name(made, name);
  icalcomponent_add_property(component, made);
}

double epoch_of(const icaltimetype& time, const Calendar& local) {
  if (time.is_date) {
    if (auto midnight = local.date(time.year, time.month, time.day, 0, 0, 0)) return *midnight;
  } else if (time.zone == nullptr) {
    if (auto moment = local.date(time.year, time.month, time.day, time.hour, time.minute, time.second)) return *moment;
  }
  return static_cast<double>(icaltime_as_timet_with_zone(time, time.zone));
}

icaltimetype utc_time(double epoch) {
  return icaltime_from_timet_with_zone(static_cast<time_t>(epoch), 0, icaltimezone_get_utc_timezone());
}

icaltimetype local_date(double epoch, const Calendar& local) {
  DateComponents d = local.components(epoch);
  icaltimetype date = icaltime_null_date();
  date.year = d.year;
  date.month = d.month;
  date.day = d.day;
  return date;
}

}  // namespace platform::ics
