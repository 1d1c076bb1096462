#include "platform/stores/date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <stdexcept>

namespace platform {
namespace {

void check(UErrorCode status, std::string_view what) {
  if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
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

struct DateFormatter::Impl {
  Impl(std::unique_ptr<icu::DateFormat> made, const Calendar& calendar) : format(std::move(made)) {
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.time_zone())));
  }
  std::unique_ptr<icu::DateFormat> format;
};

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

DateFormatter DateFormatter::from_template(std::string_view skeleton, std::string_view locale,
                                           const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale where = locale_named(locale);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
  check(status, "date template");
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  check(status, "date template");
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
  check(status, "date template");
  return DateFormatter(std::make_unique<Impl>(std::move(format), calendar));
}

DateFormatter DateFormatter::from_styles(DateStyle date, DateStyle time, std::string_view locale,
                                         const Calendar& calendar) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu_style(date), icu_style(time), locale_named(locale)));
  if (!format) throw std::runtime_error("date style: no format for " + std::string(locale));
  return DateFormatter(std::make_unique<Impl>(std::move(format), calendar));
}

DateFormatter DateFormatter::fixed(std::string_view pattern, const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(std::string(pattern)),
                                                        icu::Locale("en_US_POSIX"), status);
  check(status, "date pattern");
  return DateFormatter(std::make_unique<Impl>(std::move(format), calendar));
}

std::string DateFormatter::string(double time) const {
  icu::UnicodeString text;
  impl_->format->format(time * 1000.0, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

std::string format_template(double time, std::string_view skeleton, std::string_view locale,
                            const Calendar& calendar) {
  return DateFormatter::from_template(skeleton, locale, calendar).string(time);
}

std::string format_styles(double time, DateStyle date, DateStyle time_style, std::string_view locale,
                          const Calendar& calendar) {
  return DateFormatter::from_styles(date, time_style, locale, calendar).string(time);
}

std::string format_fixed(double time, std::string_view pattern, const Calendar& calendar) {
  return DateFormatter::fixed(pattern, calendar).string(time);
}

}  // namespace platform
