#pragma once
// The tests' moments, given as a day and a time in the test's time zone.
#include "base/wall_clock.h"

namespace ui::testing_dates {

// Local epoch seconds of a day and time in the test's zone.
inline double local(int year, int month, int day, int hour, int minute) {
  return base::from_wall_clock(base::wall_time(year, month, day, hour, minute));
}

}  // namespace ui::testing_dates
