#include "platform/stores/calendar.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <stdexcept>

#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// "he_IL.UTF-8@euro" -> "he_IL"; the C and POSIX locales read as US English.
std::string process_locale() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    name = environment(variable);
    if (!name.empty()) break;
  }
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  return name;
}

std::string process_zone() {
  std::string zone = environment("TZ");
  if (!zone.empty() && zone.front() == ':') zone.erase(0, 1);
  if (!zone.empty()) {
    std::unique_ptr<icu::TimeZone> named(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    if (*named != icu::TimeZone::getUnknown()) return zone;
  }
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  host->getID(id);
  std::string utf8;
  id.toUTF8String(utf8);
  return utf8;
}

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

struct Calendar::Impl {
  std::string zone;
  std::string locale;
  std::unique_ptr<icu::GregorianCalendar> icu;
};

Calendar Calendar::current() {
  const base::Json settings = read_sim_object(sim_dir() / "locale.json");
  std::string locale = process_locale();
  if (auto it = settings.find("locale"); it != settings.end() && it->is_string()) {
    locale = it->get<std::string>();
  }
  std::optional<int> first;
  if (auto it = settings.find("firstWeekday"); it != settings.end() && it->is_number_integer()) {
    first = it->get<int>();
  }
  return Calendar(process_zone(), locale, first);
}

Calendar::Calendar(const std::string& zone, const std::string& locale, std::optional<int> first_weekday)
    : impl_(std::make_unique<Impl>()) {
  impl_->zone = zone;
  impl_->locale = locale;
  icu::TimeZone* tz = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone));
  if (*tz == icu::TimeZone::getUnknown()) {
    delete tz;
    throw std::invalid_argument("unknown time zone " + zone);
  }
  UErrorCode status = U_ZERO_ERROR;
  impl_->icu = std::make_unique<icu::GregorianCalendar>(tz, icu::Locale::createCanonical(locale.c_str()), status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("calendar: ") + u_errorName(status));
  if (first_weekday && *first_weekday >= 1 && *first_weekday <= 7) {
    impl_->icu->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(*first_weekday));
  }
  // Foundation's policies for clock times that a daylight-saving change skips or repeats.
  impl_->icu->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  impl_->icu->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

Calendar::~Calendar() = default;

Calendar::Calendar(const Calendar& other) : impl_(std::make_unique<Impl>()) {
  impl_->zone = other.impl_->zone;
  impl_->locale = other.impl_->locale;
  impl_->icu.reset(static_cast<icu::GregorianCalendar*>(other.impl_->icu->clone()));
}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) *this = Calendar(other);
  return *this;
}

const std::string& Calendar::time_zone() const { return impl_->zone; }
const std::string& Calendar::locale() const { return impl_->locale; }
int Calendar::first_weekday() const { return impl_->icu->getFirstDayOfWeek(); }

DateComponents Calendar::components(double time) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar& c = *impl_->icu;
  c.setTime(time * 1000.0, status);
  DateComponents d;
  d.year = c.get(UCAL_YEAR, status);
  d.month = c.get(UCAL_MONTH, status) + 1;
  d.day = c.get(UCAL_DATE, status);
  d.hour = c.get(UCAL_HOUR_OF_DAY, status);
  d.minute = c.get(UCAL_MINUTE, status);
  d.second = c.get(UCAL_SECOND, status);
  d.weekday = c.get(UCAL_DAY_OF_WEEK, status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("calendar: ") + u_errorName(status));
  return d;
}

std::optional<double> Calendar::date(int year, int month, int day, int hour, int minute, int second) const {
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  icu::GregorianCalendar& c = *impl_->icu;
  c.clear();
  c.set(year, month - 1, day, hour, minute, second);
  UErrorCode status = U_ZERO_ERROR;
  UDate ms = c.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return ms / 1000.0;
}

double Calendar::start_of_day(double time) const {
  DateComponents d = components(time);
  return *date(d.year, d.month, d.day, 0, 0, 0);
}

double Calendar::adding_days(double time, int days) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar& c = *impl_->icu;
  c.setTime(time * 1000.0, status);
  c.add(UCAL_DATE, days, status);
  UDate ms = c.getTime(status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("calendar: ") + u_errorName(status));
  return ms / 1000.0;
}

std::optional<double> Calendar::setting_hour_minute(int hour, int minute, double on_day) const {
  DateComponents d = components(on_day);
  return date(d.year, d.month, d.day, hour, minute, 0);
}

std::optional<double> Calendar::next_date(double after, int hour, int minute) const {
  double day = after;
  // A skipped clock time can land on the day after; two days always hold the next match.
  for (int tries = 0; tries < 3; ++tries, day = adding_days(start_of_day(day), 1)) {
    auto candidate = setting_hour_minute(hour, minute, day);
    if (!candidate) return std::nullopt;
    if (*candidate > after) return candidate;
  }
  return std::nullopt;
}

}  // namespace platform
