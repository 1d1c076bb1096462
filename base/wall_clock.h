#pragma once
// Local wall-clock time: the date and time of day the clock on the wall shows, counted in
// seconds as if the zone (TZ) never changed its offset, so adding 86400 means "the same time
// tomorrow" whatever the clocks do tonight. For schedules kept in local time.
namespace base {

// The wall clock at an epoch second.
double wall_clock(double epoch);
// The moment a wall-clock time names. A time shown twice (the clocks went back) is its first
// showing; a time the clocks skipped is read with the offset from before the change, so 02:30
// on the night the clocks jump from 02:00 to 03:00 is 03:30.
double from_wall_clock(double wall);
// The wall-clock value of a calendar date and time of day (month 1-12).
double wall_time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace base
