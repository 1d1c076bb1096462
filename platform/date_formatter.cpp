#include "platform/date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>

namespace platform {
namespace {

void check(UErrorCode status, std::string_view what) {
  if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

std::string formatted(icu::DateFormat& format, double time, const Calendar& calendar) {
  format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.time_zone())));
  icu::UnicodeString text;
  format.format(time * 1000.0, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

icu::Locale locale_named(std::string_view locale) { return icu::Locale::createCanonical(std::string(locale).c_str()); }

icu::DateFormat::EStyle icu_style(DateStyle style) {
  switch (style) {
    case DateStyle::short_style: return icu::DateFormat::kShort;
    case DateStyle::medium: return icu::DateFormat::kMedium;
    case DateStyle::long_style: return icu::DateFormat::kLong;
    case DateStyle::full: return icu::DateFormat::kFull;
    case DateStyle::none: break;
  }
  return icu::DateFormat::kNone;
}

}  // namespace

std::string format_template(double time, std::string_view skeleton, std::string_view locale,
                            const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale where = locale_named(locale);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
  check(status, "date template");
  icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  check(status, "date template");
  icu::SimpleDateFormat format(pattern, where, status);
  check(status, "date template");
  return formatted(format, time, calendar);
}

std::string format_styles(double time, DateStyle date, DateStyle time_style, std::string_view locale,
                          const Calendar& calendar) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu_style(date), icu_style(time_style), locale_named(locale)));
  if (!format) throw std::runtime_error("date style: no format for " + std::string(locale));
  return formatted(*format, time, calendar);
}

std::string format_fixed(double time, std::string_view pattern, const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(std::string(pattern)), icu::Locale("en_US_POSIX"), status);
  check(status, "date pattern");
  return formatted(format, time, calendar);
}

}  // namespace platform
