#include "agent/free_slots.h"

#include <gtest/gtest.h>

#include "testing/fixtures/time_zone.h"

namespace agent {
namespace {

using base::Json;
namespace chrono = std::chrono;

constexpr double MONDAY = 1750032000;  // 2025-06-16 00:00 UTC
constexpr double H = 3600;
constexpr chrono::year_month_day JUNE_16{chrono::year(2025), chrono::June, chrono::day(16)};

Json busy(double from, double to, Json flags = Json::object()) {
  Json event{{"start", from}, {"end", to}, {"free", false}, {"declined", false}, {"allDay", false}};
  for (const auto& [key, value] : flags.items()) event[key] = value;
  return event;
}

struct SlotsCase {
  std::string name;
  Json events;
  chrono::year_month_day first = JUNE_16;
  int days = 1;
  int minutes = 30;
  double now = MONDAY - 12 * H;
  std::vector<Slot> slots;
};

TEST(FreeSlots, GapsBetweenBusyTimesWithinTheDay) {
  testing::ScopedTimeZone zone("UTC");
  const std::vector<SlotsCase> cases{
      {"one meeting", Json::array({busy(MONDAY + 10 * H, MONDAY + 11 * H)}), JUNE_16, 1, 30, MONDAY - 12 * H,
       {{MONDAY + 9 * H, MONDAY + 10 * H}, {MONDAY + 11 * H, MONDAY + 18 * H}}},
      {"Friday and Saturday", Json::array(), chrono::year_month_day{chrono::year(2025), chrono::June, chrono::day(20)}, 2,
       30, MONDAY - 12 * H, {}},
      {"the weekend skipped, Sunday kept", Json::array(),
       chrono::year_month_day{chrono::year(2025), chrono::June, chrono::day(20)}, 3, 30, MONDAY - 12 * H,
       {{MONDAY + 6 * 24 * H + 9 * H, MONDAY + 6 * 24 * H + 18 * H}}},
      {"a gap exactly long enough",
       Json::array({busy(MONDAY + 10 * H, MONDAY + 11 * H), busy(MONDAY + 12 * H, MONDAY + 17 * H)}), JUNE_16, 1, 60,
       MONDAY - 12 * H,
       {{MONDAY + 9 * H, MONDAY + 10 * H}, {MONDAY + 11 * H, MONDAY + 12 * H}, {MONDAY + 17 * H, MONDAY + 18 * H}}},
      {"today starts now", Json::array({busy(MONDAY + 10 * H, MONDAY + 11 * H)}), JUNE_16, 1, 30,
       MONDAY + 10.5 * H, {{MONDAY + 11 * H, MONDAY + 18 * H}}},
      {"a day already over", Json::array(), JUNE_16, 1, 30, MONDAY + 19 * H, {}},
      {"free, declined and all-day events do not count",
       Json::array({busy(MONDAY + 9 * H, MONDAY + 12 * H, {{"free", true}}),
                    busy(MONDAY + 12 * H, MONDAY + 13 * H, {{"declined", true}}),
                    busy(MONDAY, MONDAY + 24 * H, {{"allDay", true}})}),
       JUNE_16, 1, 30, MONDAY - 12 * H, {{MONDAY + 9 * H, MONDAY + 18 * H}}},
      {"overlapping meetings in any order",
       Json::array({busy(MONDAY + 13 * H, MONDAY + 15 * H), busy(MONDAY + 8 * H, MONDAY + 14 * H),
                    busy(MONDAY + 17.75 * H, MONDAY + 20 * H)}),
       JUNE_16, 1, 30, MONDAY - 12 * H, {{MONDAY + 15 * H, MONDAY + 17.75 * H}}},
  };
  for (const SlotsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(free_slots(c.events, c.first, c.days, c.minutes, "9:00", "18:00", c.now), c.slots);
  }
}

TEST(FreeSlots, DaysAreLocal) {
  testing::ScopedTimeZone zone("Asia/Jerusalem");  // UTC+3 in June
  EXPECT_EQ(free_slots(Json::array(), JUNE_16, 1, 30, "09:00", "18:00", MONDAY - 12 * H),
            (std::vector<Slot>{{MONDAY + 6 * H, MONDAY + 15 * H}}));
  EXPECT_THROW(free_slots(Json::array(), JUNE_16, 1, 30, "nine", "18:00", MONDAY), std::invalid_argument);
}

}  // namespace
}  // namespace agent
