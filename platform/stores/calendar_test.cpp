#include "platform/stores/calendar.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/files.h"
#include "platform/stores/date_formatter.h"
#include "platform/system/test_sim_dir.h"
#include "testing/fixtures/time_zone.h"

namespace platform {
namespace {

struct ClockTimeCase {
  const char* name;
  const char* zone;
  int year, month, day, hour, minute;
  double expected;
};

// Clock times a daylight-saving change skips move to the first time after the gap; those it
// repeats take their first occurrence.
const ClockTimeCase CLOCK_TIMES[] = {
    {"JerusalemGapGoesToThree", "Asia/Jerusalem", 2026, 3, 27, 2, 30, 1774569600},
    {"JerusalemRepeatTakesSummerTime", "Asia/Jerusalem", 2026, 10, 25, 1, 30, 1792881000},
    {"NewYorkGapGoesToThree", "America/New_York", 2026, 3, 8, 2, 30, 1772953200},
    {"NewYorkRepeatTakesSummerTime", "America/New_York", 2026, 11, 1, 1, 30, 1793511000},
    {"JerusalemPlainAfternoon", "Asia/Jerusalem", 2026, 12, 17, 14, 5, 1797509100},
};

class ClockTimeTest : public ::testing::TestWithParam<ClockTimeCase> {};

TEST_P(ClockTimeTest, FollowsFoundationPolicies) {
  const ClockTimeCase& c = GetParam();
  Calendar calendar(c.zone, "en_US");
  EXPECT_EQ(calendar.date(c.year, c.month, c.day, c.hour, c.minute), c.expected);
  // The same rule holds when the day is given by any moment on it.
  double noon = *calendar.date(c.year, c.month, c.day, 12, 0);
  EXPECT_EQ(calendar.setting_hour_minute(c.hour, c.minute, noon), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Zones, ClockTimeTest, ::testing::ValuesIn(CLOCK_TIMES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarTest, ImpossibleClockTimesMakeNoDate) {
  Calendar calendar("Asia/Jerusalem", "he_IL");
  double day = 1797509100;
  EXPECT_FALSE(calendar.setting_hour_minute(24, 0, day));
  EXPECT_FALSE(calendar.setting_hour_minute(14, 60, day));
  EXPECT_FALSE(calendar.setting_hour_minute(-1, 0, day));
  EXPECT_FALSE(calendar.date(2026, 2, 29, 10, 0));
  EXPECT_FALSE(calendar.date(2026, 13, 1, 10, 0));
}

TEST(CalendarTest, DaysKeepTheirClockTimeAcrossADaylightSavingChange) {
  Calendar calendar("America/New_York", "en_US");
  double saturday_ten = 1772895600;  // 2026-03-07 10:00, the day before the clocks go forward
  EXPECT_EQ(calendar.adding_days(saturday_ten, 1), 1772978400);
  EXPECT_EQ(calendar.adding_days(1772978400, -1), saturday_ten);
  EXPECT_EQ(calendar.start_of_day(1772978400), 1772946000);
  EXPECT_EQ(calendar.components(1772978400).weekday, 1);  // Sunday
  DateComponents c = calendar.components(1772953200);
  EXPECT_EQ(c.hour, 3);
  EXPECT_EQ(c.minute, 0);
}

TEST(CalendarTest, NextDateIsStrictlyAfterAndSkipsToTheNextValidTime) {
  Calendar calendar("America/New_York", "en_US");
  double sunday_ten = 1772978400;
  EXPECT_EQ(calendar.next_date(sunday_ten, 10, 0), *calendar.date(2026, 3, 9, 10, 0));
  EXPECT_EQ(calendar.next_date(sunday_ten, 10, 1), sunday_ten + 60);
  // Saturday evening, asking for 02:30: Sunday has none, so 03:00 that morning.
  EXPECT_EQ(calendar.next_date(1772895600 + 12 * 3600, 2, 30), 1772953200);
  EXPECT_FALSE(calendar.next_date(sunday_ten, 25, 0));
}

TEST(CalendarTest, FirstWeekdayComesFromTheLocaleUnlessSet) {
  EXPECT_EQ(Calendar("UTC", "en_US").first_weekday(), 1);
  EXPECT_EQ(Calendar("UTC", "he_IL").first_weekday(), 1);
  EXPECT_EQ(Calendar("UTC", "en_GB").first_weekday(), 2);
  EXPECT_EQ(Calendar("UTC", "en_US", 2).first_weekday(), 2);
  EXPECT_THROW(Calendar("Mars/Olympus", "en_US"), std::invalid_argument);
}

class CurrentCalendarTest : public SimDirTest {
 protected:
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
};

TEST_F(CurrentCalendarTest, TakesTheZoneFromTzAndTheLocaleFromTheSimulatedMac) {
  base::files::write_atomic(dir / "locale.json", R"({"locale": "he_IL", "firstWeekday": 2})");
  Calendar calendar = Calendar::current();
  EXPECT_EQ(calendar.time_zone(), "Asia/Jerusalem");
  EXPECT_EQ(calendar.locale(), "he_IL");
  EXPECT_EQ(calendar.first_weekday(), 2);
}

TEST_F(CurrentCalendarTest, WithoutSettingsTheLocaleIsTheProcesssOwn) {
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  Calendar calendar = Calendar::current();
  unsetenv("LC_ALL");
  EXPECT_EQ(calendar.locale(), "en_GB");
  EXPECT_EQ(calendar.first_weekday(), 2);
}

struct TemplateCase {
  const char* skeleton;
  const char* locale;
  const char* expected;
};

// Thursday 17 December 2026, 14:05 in Jerusalem.
const TemplateCase TEMPLATES[] = {
    {"EEEEdMMM", "en", "Thursday, Dec 17"},
    {"EEEEdMMM", "he", "יום חמישי, 17 בדצמ׳"},
    {"EEEEdMMMHHmm", "en", "Thursday, Dec 17, 14:05"},
    {"EEEEdMMMHHmm", "he", "יום חמישי, 17 בדצמ׳, 14:05"},
    {"EEEdMMMHHmm", "en", "Thu, Dec 17, 14:05"},
    {"EEEdMMMHHmm", "he", "יום ה׳, 17 בדצמ׳, 14:05"},
};

TEST(DateFormatterTest, TemplatesFollowTheLocale) {
  Calendar calendar("Asia/Jerusalem", "en_US");
  for (const auto& c : TEMPLATES) {
    EXPECT_EQ(format_template(1797509100, c.skeleton, c.locale, calendar), c.expected)
        << c.skeleton << " " << c.locale;
  }
}

TEST(DateFormatterTest, AFormatMadeOnceServesEveryTime) {
  Calendar calendar("Asia/Jerusalem", "en_US");
  DateFormatter day = DateFormatter::from_template("EEEEdMMM", "he", calendar);
  DateFormatter clock = DateFormatter::fixed("HH:mm", calendar);
  EXPECT_EQ(day.string(1797509100), "יום חמישי, 17 בדצמ׳");
  EXPECT_EQ(day.string(1797509100 + 86400), "יום שישי, 18 בדצמ׳");
  EXPECT_EQ(clock.string(1797509100), "14:05");
  EXPECT_EQ(clock.string(1797509100 + 3600), "15:05");
}

TEST(DateFormatterTest, StylesAndFixedPatterns) {
  Calendar calendar("Asia/Jerusalem", "en_US");
  EXPECT_EQ(format_styles(1797509100, DateStyle::medium, DateStyle::none, "en", calendar), "Dec 17, 2026");
  EXPECT_EQ(format_styles(1797509100, DateStyle::medium, DateStyle::short_style, "en", calendar),
            "Dec 17, 2026, 2:05\u202fPM");
  EXPECT_EQ(format_fixed(1797509100, "HH:mm", calendar), "14:05");
  EXPECT_EQ(format_fixed(1797509100, "HH:mm", Calendar("UTC", "he")), "12:05");
}

}  // namespace
}  // namespace platform
