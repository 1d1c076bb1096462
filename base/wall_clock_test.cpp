#include "base/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testing/fixtures/time_zone.h"

namespace base {
namespace {

double wall(const char* text) {  // "YYYY-MM-DD HH:MM"
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::sscanf(text, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute);
  return wall_time(year, month, day, hour, minute);
}

TEST(WallClock, ArithmeticCrossesClockChanges) {
  ::testing::ScopedTimeZone zone("UTC");
  struct Case {
    const char* zone;
    const char* wall;      // what the clock on the wall shows
    const char* expected;  // the moment, in UTC
  };
  const Case CASES[] = {
      {"America/New_York", "2026-03-07 08:00", "2026-03-07 13:00"},
      {"America/New_York", "2026-03-08 08:00", "2026-03-08 12:00"},
      {"America/New_York", "2026-03-08 02:30", "2026-03-08 07:30"},  // skipped: 03:30 EDT
      {"America/New_York", "2026-11-01 01:30", "2026-11-01 05:30"},  // twice: the first, EDT
      {"Asia/Jerusalem", "2026-03-27 02:30", "2026-03-27 00:30"},    // skipped: 03:30 IDT
      {"Asia/Jerusalem", "2026-10-25 01:30", "2026-10-24 22:30"},    // twice: the first, IDT
      {"Asia/Jerusalem", "2026-12-17 09:00", "2026-12-17 07:00"},
  };
  for (const Case& c : CASES) {
    zone.set(c.zone);
    EXPECT_EQ(from_wall_clock(wall(c.wall) + 0.25), wall(c.expected) + 0.25)
        << c.zone << " " << c.wall;
  }
  zone.set("America/New_York");
  EXPECT_EQ(wall_clock(wall("2026-03-07 13:00") + 0.5), wall("2026-03-07 08:00") + 0.5);
  // A day on the wall clock is 23 hours on the night the clocks go forward.
  double saturday = from_wall_clock(wall("2026-03-07 08:00"));
  EXPECT_EQ(from_wall_clock(wall_clock(saturday) + 86'400) - saturday, 23 * 3600);
}

}  // namespace
}  // namespace base
