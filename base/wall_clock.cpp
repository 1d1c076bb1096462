#include "base/wall_clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace base {
namespace {

// The wall clock at epoch second u, in seconds on the wall clock's own uniform scale.
long long wall_seconds(long long u) {
  time_t t = static_cast<time_t>(u);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return static_cast<long long>(::timegm(&tm));
}

}  // namespace

double wall_clock(double epoch) {
  ::tzset();  // a changed TZ counts at once
  double whole = std::floor(epoch);
  return static_cast<double>(wall_seconds(static_cast<long long>(whole))) + (epoch - whole);
}

double from_wall_clock(double wall) {
  ::tzset();
  double whole = std::floor(wall);
  double fraction = wall - whole;
  auto t = static_cast<long long>(whole);
  // Solve wall_seconds(u) == t with the two offsets in force around t: the first guess uses
  // the offset at t itself, the second the offset the first guess landed in.
  long long a = wall_seconds(t) - t;
  long long u1 = t - a;
  long long t1 = wall_seconds(u1);
  long long b;
  if (t1 == t) {
    long long day_before = u1 - 86'400;
    b = wall_seconds(day_before) - day_before;
    if (a == b) return static_cast<double>(u1) + fraction;
  } else {
    b = t1 - u1;
  }
  long long u2 = t - b;
  if (wall_seconds(u2) == t) return static_cast<double>(u2) + fraction;
  if (t1 == t) return static_cast<double>(u1) + fraction;
  return static_cast<double>(std::max(u1, u2)) + fraction;  // skipped: the later reading
}

double wall_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return static_cast<double>(::timegm(&fields));
}

}  // namespace base
