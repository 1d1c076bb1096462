#pragma once
// Dates named in words, English and Hebrew ("next friday", "בעוד שבוע", "3 days ago"), and
// the built-in date snippets. Day and month names come from fixed tables, never the locale.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace core {

using Date = std::chrono::year_month_day;

// "%d/%m/%Y": two-digit day and month, four-digit year.
std::string format_date(Date date);
// The local date of the process clock.
Date local_today();

// The date a phrase names, counted from `today` (default: the local date), or nothing.
std::optional<Date> parse_date(std::string_view phrase, std::optional<Date> today = std::nullopt);

// The built-in date snippets, trigger to text, computed now: ";today", ";tomorrow", ";tmrw",
// ";yesterday" (dates) and ";now" (the time as "%H:%M").
std::map<std::string, std::string> date_snippets();

// The full English name of the date's weekday ("Friday").
std::string weekday_name(Date date);

namespace detail {

// A date phrase at the end of the line: "<weekday> <date>", with where the phrase starts
// (code points).
std::optional<std::pair<std::string, std::size_t>> _date_at_end(std::string_view line);

}  // namespace detail

}  // namespace core
