#include "agent/invite_ics.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <memory>

#include "base/clock.h"

namespace agent {
namespace {

class InviteIcs : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock_); }
  void TearDown() override { base::set_clock(nullptr); }
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>(1'750'000'000.0);
};

constexpr double START = 1750068000;  // 2025-06-16 10:00 UTC

TEST_F(InviteIcs, LinesInOrderEndedByCrLf) {
  EXPECT_EQ(invite_ics("u-1", "Lunch", START, 45, "", {"dana@x.com", "omer@y.org"}),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kelbrin//EN\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\n"
            "UID:u-1\r\nSEQUENCE:0\r\nDTSTAMP:20250615T150640Z\r\nDTSTART:20250616T100000Z\r\n"
            "DTEND:20250616T104500Z\r\nSUMMARY:Lunch\r\nORGANIZER:mailto:{ORGANIZER}\r\n"
            "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:dana@x.com\r\n"
            "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:omer@y.org\r\n"
            "STATUS:CONFIRMED\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST_F(InviteIcs, TextsAreEscapedUnfoldedAndReadBack) {
  const std::string title = "Plan, budget; a\\b\nsecond line";
  const std::string place(120, 'x');
  const std::string ics = invite_ics("u-2", title, START, 30, place + ", room 3", {"dana@x.com"}, "Bring the\nnumbers", 2);
  EXPECT_NE(ics.find("\r\nSUMMARY:Plan\\, budget\\; a\\\\b\\nsecond line\r\n"), std::string::npos) << ics;
  EXPECT_NE(ics.find("\r\nLOCATION:" + place + "\\, room 3\r\n"), std::string::npos) << "never folded";
  EXPECT_NE(ics.find("\r\nDESCRIPTION:Bring the\\nnumbers\r\nORGANIZER:"), std::string::npos);
  EXPECT_NE(ics.find("\r\nSEQUENCE:2\r\n"), std::string::npos);

  std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)> calendar(icalparser_parse_string(ics.c_str()),
                                                                       icalcomponent_free);
  ASSERT_TRUE(calendar);
  icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
  ASSERT_TRUE(event);
  EXPECT_EQ(std::string(icalcomponent_get_summary(event)), title);
  EXPECT_EQ(std::string(icalcomponent_get_location(event)), place + ", room 3");
  EXPECT_EQ(std::string(icalcomponent_get_description(event)), "Bring the\nnumbers");
  EXPECT_EQ(icaltime_as_timet(icalcomponent_get_dtstart(event)), static_cast<time_t>(START));
  EXPECT_EQ(icaltime_as_timet(icalcomponent_get_dtend(event)), static_cast<time_t>(START + 30 * 60));
}

}  // namespace
}  // namespace agent
