#pragma once
// The current time as told to a model, in English or Hebrew, Hebrew names for English
// weekday names, and the computer's time-zone name.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace agent {

inline constexpr std::array<std::string_view, 7> HEBREW_DAYS{
    "שני", "שלישי", "רביעי", "חמישי", "שישי", "שבת", "ראשון"};
inline constexpr std::array<std::string_view, 7> ENGLISH_DAYS{
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

namespace detail {

// "יום חמישי, 8.1.2026, 09:05" for "Hebrew"; "Thursday, January 8, 2026, 09:05" otherwise.
// The time is the process clock's, in local time.
std::string _now(std::string_view language);

// Each whole, capitalised English weekday name followed by " (יום <its Hebrew name>)".
std::string _hebrew_days(std::string_view text);

// The zone name the local-time link resolves to ("Asia/Jerusalem"); the standard-time
// abbreviation when the link leads outside a zoneinfo folder.
std::string _zone(const std::filesystem::path& localtime = "/etc/localtime");

}  // namespace detail
}  // namespace agent
