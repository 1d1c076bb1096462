// Events left out of a calendar's text before it is parsed: only those whose own written days
// cannot reach the days asked, every other byte kept as it was.
#include "platform/stores/ics_events_reaching.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::ics {
namespace {

constexpr DayRange MARCH{20260301, 20260331};

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\n" + events + "END:VCALENDAR\r\n";
}

struct ReachCase {
  const char* name;
  const char* event;  // the lines between BEGIN:VEVENT and END:VEVENT
  bool kept;
};

class EventsReaching : public ::testing::TestWithParam<ReachCase> {};

TEST_P(EventsReaching, KeepsWhatMayReachTheDays) {
  const ReachCase& c = GetParam();
  const std::string event = std::string("BEGIN:VEVENT\r\n") + c.event + "END:VEVENT\r\n";
  const std::string before = "BEGIN:VEVENT\r\nUID:in\r\nDTSTART:20260310T090000\r\nDTEND:20260310T100000\r\nEND:VEVENT\r\n";
  const std::string text = calendar(before + event);
  EXPECT_EQ(events_reaching(text, MARCH), c.kept ? text : calendar(before));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EventsReaching,
    ::testing::Values(
        ReachCase{"WithinTheDays", "DTSTART;TZID=America/New_York:20260315T090000\r\nDTEND;TZID=America/New_York:20260315T100000\r\n", true},
        ReachCase{"WhollyBefore", "DTSTART;TZID=America/New_York:20260115T090000\r\nDTEND;TZID=America/New_York:20260115T100000\r\n", false},
        ReachCase{"WhollyAfter", "DTSTART:20260401T090000Z\r\nDTEND:20260401T100000Z\r\n", false},
        ReachCase{"EndingOnTheFirstDay", "DTSTART;VALUE=DATE:20260228\r\nDTEND;VALUE=DATE:20260301\r\n", true},
        ReachCase{"RunningThroughTheDays", "DTSTART:20260201T090000\r\nDTEND:20260420T090000\r\n", true},
        ReachCase{"ASeriesBegunBefore", "DTSTART:20260105T090000\r\nDTEND:20260105T100000\r\nRRULE:FREQ=WEEKLY\r\n", true},
        ReachCase{"ExtraDatesOfItsOwn", "DTSTART:20260105T090000\r\nDTEND:20260105T100000\r\nRDATE:20260310T090000\r\n", true},
        ReachCase{"AnOverrideMovedAway", "UID:s\r\nRECURRENCE-ID:20260310T090000\r\nDTSTART:20260105T090000\r\nDTEND:20260105T100000\r\n", true},
        ReachCase{"ALengthInPlaceOfAnEnd", "DTSTART:20260105T090000\r\nDURATION:PT1H\r\n", true},
        ReachCase{"TwoStarts", "DTSTART:20260105T090000\r\nDTSTART:20260310T090000\r\nDTEND:20260105T100000\r\n", true},
        ReachCase{"ATimeThatIsNoDate", "DTSTART:tomorrow\r\nDTEND:20260105T100000\r\n", true},
        ReachCase{"NamesInSmallLetters", "dtstart:20260105T090000\r\ndtend:20260105T100000\r\n", false},
        ReachCase{"AStartFoldedOverTwoLines", "DTSTART;TZID=America/New_\r\n York:20260315T090000\r\nDTEND:20260315T100000\r\n", true},
        ReachCase{"AFoldedStartBefore", "DTSTART;TZID=\"Eastern: US\r\n \":20260105T090000\r\nDTEND:20260105T100000\r\n", false},
        ReachCase{"AnAlarmsOwnTimes", "DTSTART:20260105T090000\r\nDTEND:20260105T100000\r\nBEGIN:VALARM\r\nRRULE:FREQ=DAILY\r\nEND:VALARM\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventsReachingText, EverythingButTheEventsLeftOutStaysAsItWas) {
  const std::string text =
      "BEGIN:VCALENDAR\nX-WR-CALNAME:Home\nBEGIN:VTIMEZONE\nTZID:Europe/Paris\nEND:VTIMEZONE\n"
      "BEGIN:VEVENT\nDTSTART:20260101T090000\nDTEND:20260101T100000\nEND:VEVENT\n"
      "BEGIN:VTODO\nDTSTART:20260101T090000\nEND:VTODO\n"
      "begin:vevent\nDTSTART:20260320T090000\nDTEND:20260320T100000\nend:vevent\n"
      "END:VCALENDAR";
  EXPECT_EQ(events_reaching(text, MARCH),
            "BEGIN:VCALENDAR\nX-WR-CALNAME:Home\nBEGIN:VTIMEZONE\nTZID:Europe/Paris\nEND:VTIMEZONE\n"
            "BEGIN:VTODO\nDTSTART:20260101T090000\nEND:VTODO\n"
            "begin:vevent\nDTSTART:20260320T090000\nDTEND:20260320T100000\nend:vevent\n"
            "END:VCALENDAR");
  // An event without its end is left to the parser as written, as is every day of all time.
  const std::string unended = "BEGIN:VEVENT\nDTSTART:20260101T090000\nDTEND:20260101T100000\n";
  EXPECT_EQ(events_reaching(unended, MARCH), unended);
  const std::string year = calendar("BEGIN:VEVENT\r\nDTSTART:19990101T090000\r\nDTEND:19990101T100000\r\nEND:VEVENT\r\n");
  EXPECT_EQ(events_reaching(year, DayRange{}), year);
}

}  // namespace
}  // namespace platform::ics
