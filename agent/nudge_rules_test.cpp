#include "agent/nudge_rules.h"

#include <gtest/gtest.h>

#include "testing/fixtures/time_zone.h"

namespace agent {
namespace {

using base::Json;

constexpr double AT_1400 = 1'792'936'800;  // 2026-10-25 14:00 UTC

Json event(Json fields) {
  Json e = {{"id", "e1"}, {"title", "Design review"}, {"start", AT_1400}, {"end", AT_1400 + 3600}};
  e.update(fields);
  return e;
}

TEST(LeaveBy, FortyMinutesToAMeetingAtTwoIsToldFromFiveAfterOne) {
  const Json meeting = event({{"location", "Dizengoff 50, Tel Aviv"}});
  const double leave = AT_1400 - 45 * 60;  // 13:15
  EXPECT_EQ(leave_by(meeting, 40, AT_1400 - 56 * 60), std::nullopt);  // 13:04
  EXPECT_EQ(leave_by(meeting, 40, AT_1400 - 55 * 60), leave);         // 13:05
  EXPECT_EQ(leave_by(meeting, 40, AT_1400 - 60), leave);
  EXPECT_EQ(leave_by(meeting, 40, AT_1400), std::nullopt);  // started
  EXPECT_EQ(leave_by(meeting, 4, AT_1400 - 600), std::nullopt);
  EXPECT_EQ(leave_by(meeting, std::nullopt, AT_1400 - 600), std::nullopt);
}

TEST(Physical, OnlyAPlaceToGoToIsOne) {
  for (const auto& [location, place] : std::vector<std::pair<std::string, bool>>{
           {"Dizengoff 50, Tel Aviv", true},
           {"  ", false},
           {"https://zoom.us/j/123", false},
           {"Zoom Room 3", false},
           {"Microsoft Teams Meeting", false},
           {"Online", false},
           {"Call", false},
           {"Callisto Café", true},
           {"meet.google.com/abc-defg-hij", false}}) {
    EXPECT_EQ(_physical(location), place) << location;
  }
}

TEST(TravelMode, FactsChooseTransitThenWalkingElseDriving) {
  EXPECT_EQ(travel_mode({"I take the Train to work"}), "transit");
  EXPECT_EQ(travel_mode({"אני נוסע באוטובוס"}), "transit");
  EXPECT_EQ(travel_mode({"I walk everywhere"}), "walking");
  EXPECT_EQ(travel_mode({"I like trains"}), "driving");
  EXPECT_EQ(travel_mode({}), "driving");
}

TEST(TravelMinutes, TheFirstNumberBeforeMinutes) {
  EXPECT_EQ(travel_minutes("Driving to Dizengoff 50: 40 min (12 km) with traffic"), 40);
  EXPECT_EQ(travel_minutes("נסיעה: 25 דקות"), 25);
  EXPECT_EQ(travel_minutes("No route found"), std::nullopt);
}

TEST(MeetingDetails, JoinLinksAreFoundInLocationUrlAndNotes) {
  struct Case {
    Json fields;
    std::string details, join;
  };
  const std::vector<Case> cases = {
      {{{"location", "Room 4"}, {"notes", "Join: https://us02web.zoom.us/j/851?pwd=x."}},
       "Room 4\nhttps://us02web.zoom.us/j/851?pwd=x", "https://us02web.zoom.us/j/851?pwd=x"},
      {{{"notes", "Link (meet.google.com/abc-defg-hij)"}}, "https://meet.google.com/abc-defg-hij",
       "https://meet.google.com/abc-defg-hij"},
      {{{"notes", "see notzoom.us/j/1 and user@zoom.us/x"}}, "", ""},
      {{{"location", "https://teams.microsoft.com/l/meetup-join/1"}}, "https://teams.microsoft.com/l/meetup-join/1",
       "https://teams.microsoft.com/l/meetup-join/1"},
      {{{"location", "HQ &amp; lobby"}, {"url", "https://example.com/agenda"}},
       "HQ & lobby\nhttps://example.com/agenda", "https://example.com/agenda"},
      {{{"url", "not a link"}}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meeting_details(event(c.fields)), std::make_pair(c.details, c.join)) << c.fields.dump();
  }
}

TEST(DatesFound, LinesReadAsLocalTimesInTheFuture) {
  testing::ScopedTimeZone zone("Asia/Jerusalem");
  const double now = 1'792'000'000;  // 2026-10-15
  const auto found = dates_found(
      "2026-10-20 19:00 | | Dinner at Noa's | Haifa\n"
      "2026-10-20 19:00 | 3 | Call\n"
      "2026-10-21 09:00 | 5000 | Workshop\n"
      "2026-10-01 10:00 | 30 | Past\n"
      "next Tuesday | 30 | Unreadable\n"
      "2026-10-22 10:00 | 30 | \n"
      "NOTHING",
      now);
  const double dinner = 1'792'512'000;  // 2026-10-20 19:00 in Israel (UTC+3)
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (FoundDate{dinner, 60, "Dinner at Noa's", "Haifa"}));
  EXPECT_EQ(found[1], (FoundDate{dinner, 5, "Call", ""}));
  EXPECT_EQ(found[2].minutes, 1440);
}

}  // namespace
}  // namespace agent
