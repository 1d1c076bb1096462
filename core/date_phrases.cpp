#include "core/date_phrases.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"

namespace core {
namespace {

namespace text = base::text;
using std::chrono::days;
using std::chrono::sys_days;

struct Near {
  std::string_view phrase;
  int days;
};
// Days from today.
constexpr std::array<Near, 10> _NEAR{{
    {"today", 0},
    {"tomorrow", 1},
    {"tmrw", 1},
    {"yesterday", -1},
    {"day after tomorrow", 2},
    {"היום", 0},
    {"מחר", 1},
    {"מחרתיים", 2},
    {"אתמול", -1},
    {"שלשום", -2},
}};

// Monday first, as ISO weekdays count.
constexpr std::array<std::string_view, 7> _DAYS_EN{
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
constexpr std::array<std::string_view, 7> _DAYS_HE{
    "שני", "שלישי", "רביעי", "חמישי", "שישי", "שבת", "ראשון"};
constexpr std::array<std::string_view, 7> DAY_NAMES{
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 7> DAY_ABBREVIATIONS{"Mon", "Tue", "Wed", "Thu",
                                                            "Fri", "Sat", "Sun"};

enum class Span { days, weeks, months, years };
struct SpanWord {
  std::string_view word;
  Span span;
};
constexpr std::array<SpanWord, 16> _SPANS{{
    {"day", Span::days},       {"days", Span::days},       {"יום", Span::days},
    {"ימים", Span::days},      {"week", Span::weeks},      {"weeks", Span::weeks},
    {"שבוע", Span::weeks},     {"שבועות", Span::weeks},    {"month", Span::months},
    {"months", Span::months},  {"חודש", Span::months},     {"חודשים", Span::months},
    {"year", Span::years},     {"years", Span::years},     {"שנה", Span::years},
    {"שנים", Span::years},
}};

// Far enough for any date worth naming, and well inside what the calendar types hold.
constexpr std::int64_t MAX_COUNT = 1'000'000;

int weekday_index(Date date) {
  return static_cast<int>(std::chrono::weekday(sys_days(date)).iso_encoding()) - 1;
}

std::optional<int> weekday_of(std::string_view word) {
  for (int i = 0; i < 7; ++i) {
    if (_DAYS_EN[i] == word || _DAYS_HE[i] == word) return i;
  }
  return std::nullopt;
}

std::optional<std::int64_t> parsed_count(std::string_view digits) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > MAX_COUNT) {
    return std::nullopt;
  }
  return value;
}

// Dates the other side of year 1 or 9999 are no dates.
std::optional<Date> within_calendar(sys_days day) {
  Date date{day};
  if (!date.ok() || date.year() < std::chrono::year(1) || date.year() > std::chrono::year(9999)) {
    return std::nullopt;
  }
  return date;
}

std::optional<Date> plus_days(Date today, std::int64_t n) {
  return within_calendar(sys_days(today) + days(n));
}

// The month moves and the day stays, cut to the last day of a shorter month.
std::optional<Date> plus_months(Date today, std::int64_t n) {
  const std::int64_t month_index = static_cast<int>(today.year()) * 12LL +
                                   static_cast<unsigned>(today.month()) - 1 + n;
  if (month_index < 12 || month_index >= 10000 * 12) return std::nullopt;
  const std::chrono::year year(static_cast<int>(month_index / 12));
  const std::chrono::month month(static_cast<unsigned>(month_index % 12 + 1));
  const std::chrono::day last = std::chrono::year_month_day_last(year / month / std::chrono::last).day();
  return Date(year, month, std::min(today.day(), last));
}

std::optional<Date> weekday_date(Date today, int weekday, bool back) {
  const int now = weekday_index(today);
  int shift = back ? (now - weekday + 7) % 7 : (weekday - now + 7) % 7;
  if (shift == 0) shift = 7;
  return plus_days(today, back ? -shift : shift);
}

std::optional<Date> weekday_phrase(std::string_view phrase, Date today) {
  static const base::Regex english(R"re((?:(next|last|this) )?(\w+))re");
  static const base::Regex hebrew(R"re((?:יום )?(\S+)(?: (הבא|הקרוב|שעבר|הקודם))?)re");
  if (auto m = english.fullmatch(phrase)) {
    if (std::optional<int> day = weekday_of(m->group(2))) {
      return weekday_date(today, *day, m->group(1) == "last");
    }
  }
  if (auto m = hebrew.fullmatch(phrase)) {
    if (std::optional<int> day = weekday_of(m->group(1))) {
      const std::string when = m->group(2);
      return weekday_date(today, *day, when == "שעבר" || when == "הקודם");
    }
  }
  return std::nullopt;
}

std::optional<Date> span_phrase(std::string_view phrase, Date today) {
  static const base::Regex span(
      R"re((?:in|בעוד) (?:(a|an|\d+) )?(\w+)|לפני (?:(\d+) )?(\w+)|(a|an|\d+) (\w+) (ago|from now))re");
  auto m = span.fullmatch(phrase);
  if (!m) return std::nullopt;
  std::string count_text;
  std::string unit;
  bool back = false;
  if (m->matched(2)) {
    count_text = m->group(1);
    unit = m->group(2);
  } else if (m->matched(4)) {
    count_text = m->group(3);
    unit = m->group(4);
    back = true;
  } else {
    count_text = m->group(5);
    unit = m->group(6);
    back = m->group(7) == "ago";
  }
  std::int64_t count = 1;
  if (!count_text.empty() && count_text != "a" && count_text != "an") {
    std::optional<std::int64_t> n = parsed_count(count_text);
    if (!n) return std::nullopt;
    count = *n;
  }
  if (back) count = -count;
  for (const SpanWord& s : _SPANS) {
    if (s.word != unit) continue;
    switch (s.span) {
      case Span::days: return plus_days(today, count);
      case Span::weeks: return plus_days(today, 7 * count);
      case Span::months: return plus_months(today, count);
      case Span::years: return plus_months(today, 12 * count);
    }
  }
  return std::nullopt;
}

std::optional<Date> today_plus(std::string_view phrase, Date today) {
  static const base::Regex shifted(R"re((today|היום) ?([+-]) ?(\d+))re");
  auto m = shifted.fullmatch(phrase);
  if (!m) return std::nullopt;
  std::optional<std::int64_t> n = parsed_count(m->group(3));
  if (!n) return std::nullopt;
  return plus_days(today, m->group(2) == "-" ? -*n : *n);
}

}  // namespace

std::string format_date(Date date) {
  return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(date.day()),
                     static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
}

Date local_today() {
  const std::tm tm = base::local_tm(base::clock().time());
  return Date(std::chrono::year(tm.tm_year + 1900), std::chrono::month(tm.tm_mon + 1),
              std::chrono::day(tm.tm_mday));
}

std::string weekday_name(Date date) { return std::string(DAY_NAMES[weekday_index(date)]); }

std::optional<Date> parse_date(std::string_view phrase, std::optional<Date> today) {
  const Date from = today.value_or(local_today());
  const std::string p = text::join(text::split_ws(text::lower(phrase)), " ");
  for (const Near& near : _NEAR) {
    if (near.phrase == p) return plus_days(from, near.days);
  }
  if (auto date = weekday_phrase(p, from)) return date;
  if (auto date = span_phrase(p, from)) return date;
  return today_plus(p, from);
}

std::map<std::string, std::string> date_snippets() {
  const Date today = local_today();
  const std::string tomorrow = format_date(Date(sys_days(today) + days(1)));
  return {
      {";today", format_date(today)},
      {";tomorrow", tomorrow},
      {";tmrw", tomorrow},
      {";yesterday", format_date(Date(sys_days(today) - days(1)))},
      {";now", base::format_local(base::clock().time(), "%H:%M")},
  };
}

namespace detail {

std::optional<std::pair<std::string, std::size_t>> _date_at_end(std::string_view line) {
  static const base::Regex word(R"re(\S+)re");
  const std::vector<base::Match> words = word.find_all(line);
  if (words.empty()) return std::nullopt;
  const Date today = local_today();
  const std::size_t most = std::min<std::size_t>(4, words.size());
  for (std::size_t n = most; n >= 1; --n) {
    const base::Match& first = words[words.size() - n];
    const std::string_view phrase = line.substr(first.start());
    std::optional<Date> date = parse_date(phrase, today);
    if (!date) continue;
    const int day = weekday_index(*date);
    std::string answer = text::is_hebrew_letter(text::at(phrase, 0))
                             ? "יום " + std::string(_DAYS_HE[day])
                             : std::string(DAY_ABBREVIATIONS[day]);
    return std::pair{answer + " " + format_date(*date), first.start_cp()};
  }
  return std::nullopt;
}

}  // namespace detail

}  // namespace core
