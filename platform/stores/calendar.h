#pragma once
// Foundation's current calendar, locale and time zone (NSCalendar, NSLocale, NSTimeZone), on
// ICU's Gregorian calendar. The simulated Mac's zone is the process's TZ (else the system's);
// its locale and first weekday come from sim_dir()/locale.json,
//   {"locale": "he_IL", "firstWeekday": 2}
// each optional: the locale else the process's LC_ALL, LC_TIME or LANG (else "en_US"), the
// first weekday else the locale's own. Weekdays count from Sunday = 1, as Foundation's do.
// Times are epoch seconds. A Calendar is used by one thread at a time.
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct DateComponents {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 = Sunday
};

class Calendar {
 public:
  // The user's calendar as it stands at this call.
  static Calendar current();
  // A calendar of the zone (an Olson name), the locale ("en_US", "he") and, when given, the
  // first weekday. An unknown zone name is an error.
  Calendar(const std::string& zone, const std::string& locale, std::optional<int> first_weekday = {});
  ~Calendar();
  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);

  const std::string& time_zone() const;
  const std::string& locale() const;
  int first_weekday() const;

  DateComponents components(double time) const;
  double start_of_day(double time) const;
  // The same clock time that many calendar days later (earlier when negative).
  double adding_days(double time, int days) const;
  // The clock time on the given day. A clock time the day skips (a daylight-saving gap) moves
  // to the next time that exists; one it repeats takes the first. Nothing for values no date
  // has (a month of 13, an hour of 24...).
  std::optional<double> date(int year, int month, int day, int hour, int minute, int second = 0) const;
  // The hour and minute on the day that holds the time, by the same rules.
  std::optional<double> setting_hour_minute(int hour, int minute, double on_day) const;
  // The first moment after the time whose clock shows the hour and minute, by the same rules.
  std::optional<double> next_date(double after, int hour, int minute) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
