#include "agent/time_text.h"

#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/regex.h"

namespace agent::detail {
namespace {

constexpr std::array<std::string_view, 12> MONTHS{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string _now(std::string_view language) {
  std::tm t = base::local_tm(base::clock().time());
  int weekday = (t.tm_wday + 6) % 7;  // Monday first
  if (language == "Hebrew") {
    return fmt::format("יום {}, {}.{}.{}, {:02}:{:02}", HEBREW_DAYS[weekday], t.tm_mday,
                       t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min);
  }
  return fmt::format("{}, {} {}, {}, {:02}:{:02}", ENGLISH_DAYS[weekday], MONTHS[t.tm_mon],
                     t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min);
}

std::string _hebrew_days(std::string_view text) {
  static const base::Regex day(
      R"re(\b(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)\b)re");
  return day.sub(text, [](const base::Match& m) {
    std::string name = m.group(1);
    for (std::size_t i = 0; i < ENGLISH_DAYS.size(); ++i) {
      if (ENGLISH_DAYS[i] == name) return fmt::format("{} (יום {})", name, HEBREW_DAYS[i]);
    }
    return name;
  });
}

std::string _zone(const std::filesystem::path& localtime) {
  std::error_code ec;
  std::string resolved = std::filesystem::canonical(localtime, ec).string();
  constexpr std::string_view marker = "zoneinfo/";
  std::size_t at = ec ? std::string::npos : resolved.find(marker);
  if (at != std::string::npos) {
    std::string zone = resolved.substr(at + marker.size());
    std::size_t next = zone.find(marker);
    return next == std::string::npos ? zone : zone.substr(0, next);
  }
  tzset();
  return tzname[0];
}

}  // namespace agent::detail
