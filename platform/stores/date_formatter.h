#pragma once
// Foundation's date formatter (NSDateFormatter) in the zone and calendar of a Calendar: a
// localized template, the locale's date and time styles, or a fixed pattern.
#include <memory>
#include <string>
#include <string_view>

#include "platform/stores/calendar.h"

namespace platform {

enum class DateStyle { none, short_style, medium, long_style, full };

// One format made once and applied to many times: making it (above all a template's pattern
// generator) costs far more than formatting with it.
class DateFormatter {
 public:
  // The template's fields ("EEEEdMMM", "EEEdMMMHHmm") in the order and form the locale ("en",
  // "he") writes them, as setLocalizedDateFormatFromTemplate: does.
  static DateFormatter from_template(std::string_view skeleton, std::string_view locale, const Calendar& calendar);
  // The locale's date style and time style, either may be none. The abbreviated date of
  // Foundation's format styles is the medium style ("Dec 17, 2026"), its shortened time the short.
  static DateFormatter from_styles(DateStyle date, DateStyle time, std::string_view locale, const Calendar& calendar);
  // A fixed pattern ("HH:mm"), read in the POSIX locale so the locale changes nothing.
  static DateFormatter fixed(std::string_view pattern, const Calendar& calendar);

  ~DateFormatter();
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;

  std::string string(double time) const;

 private:
  struct Impl;
  explicit DateFormatter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One time in a format made for it alone.
std::string format_template(double time, std::string_view skeleton, std::string_view locale,
                            const Calendar& calendar);
std::string format_styles(double time, DateStyle date, DateStyle time_style, std::string_view locale,
                          const Calendar& calendar);
std::string format_fixed(double time, std::string_view pattern, const Calendar& calendar);

}  // namespace platform
