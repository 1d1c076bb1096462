// eventsJSON, the main program's calendar feed: its twelve keys, its writer's forms and its
// silence about access.
#include "vimbry/tools/calendar/events_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "vimbry/tools/calendar/test_calendar.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fm = platform::fm;

class EventsJSONTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    from = at(2026, 3, 3);
    to = at(2026, 3, 4);
  }

  std::string call(std::optional<bool> ask = std::nullopt) const { return EventsJSON::call({from, to, ask}); }
  base::Json parsed(std::optional<bool> ask = std::nullopt) const { return base::parse_json(call(ask)); }

  FixtureEvent at10(std::string title, std::vector<std::string> lines = {}) const {
    return {std::move(title), at(2026, 3, 3, 10), at(2026, 3, 3, 11), std::move(lines)};
  }

  double from = 0;
  double to = 0;
};

TEST_F(EventsJSONTest, AnEventsTwelveKeys) {
  events({at10("Design review",
               {"LOCATION:Room 4\\, second floor\\n", "URL:https://example.com/rooms/4",
                "DESCRIPTION:Bring the drafts", "TRANSP:TRANSPARENT", "ORGANIZER;CN=Dana Levi:mailto:dana@example.com",
                "ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com",
                "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.com", "ATTENDEE:mailto:noname@example.com",
                "ATTENDEE;CN=Room 4:urn:uuid:room-4", "ATTENDEE:urn:uuid:projector",
                "ATTENDEE:MAILTO:Shouting@example.com", "ATTENDEE;CN=Me again;PARTSTAT=ACCEPTED:mailto:me@example.com"}),
          {"Holiday", at(2026, 3, 3), at(2026, 3, 4), {}, true}});
  const std::string text = call();
  EXPECT_THAT(text, HasSubstr(R"("url":"https:\/\/example.com\/rooms\/4")"));
  EXPECT_THAT(text, HasSubstr(R"("allDay":false,)"));
  base::Json events = base::parse_json(text);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["title"], "Holiday");
  EXPECT_EQ(events[0]["allDay"], true);
  EXPECT_EQ(events[0]["location"], "");
  EXPECT_EQ(events[0]["attendees"], base::Json::array());

  const base::Json& review = events[1];
  EXPECT_EQ(review.size(), 12u);
  EXPECT_EQ(review["id"], "event-1");
  EXPECT_EQ(review["title"], "Design review");
  EXPECT_EQ(review["allDay"], false);
  EXPECT_EQ(review["location"], "Room 4, second floor\n");  // as stored, not trimmed
  EXPECT_EQ(review["url"], "https://example.com/rooms/4");
  EXPECT_EQ(review["notes"], "Bring the drafts");
  EXPECT_EQ(review["free"], true);
  EXPECT_EQ(review["declined"], true);  // the first of the user's entries answers
  EXPECT_EQ(review["attendees"], base::Json({"Dana Levi", "noname@example.com", "Room 4", "urn:uuid:projector",
                                             "MAILTO:Shouting@example.com"}));
  EXPECT_EQ(review["emails"], base::Json({"dana@example.com", "noname@example.com"}));
  // Whole seconds are written as whole numbers.
  EXPECT_THAT(text, HasSubstr("\"start\":" + std::to_string(static_cast<long long>(at(2026, 3, 3, 10))) + ","));
  EXPECT_EQ(review["end"], at(2026, 3, 3, 11));
}

TEST_F(EventsJSONTest, TwelvePeopleAtMostAndWhetherTheUserDeclined) {
  std::vector<std::string> crowd{"ORGANIZER;CN=Me:mailto:me@example.com"};
  for (int i = 1; i <= 20; ++i) {
    crowd.push_back(i % 4 == 0 ? "ATTENDEE;CN=Room " + std::to_string(i) + ":urn:uuid:" + std::to_string(i)
                               : "ATTENDEE;CN=P" + std::to_string(i) + ":mailto:p" + std::to_string(i) + "@example.com");
  }
  events({at10("Crowd", crowd), at10("Accepted", {"ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.com"}),
          at10("Mine, not attending", {"ORGANIZER:mailto:me@example.com", "ATTENDEE:mailto:dana@example.com"})});
  base::Json events = parsed();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["attendees"].size(), 12u);
  EXPECT_EQ(events[0]["attendees"][11], "Room 12");
  EXPECT_EQ(events[0]["emails"].size(), 12u);
  EXPECT_EQ(events[0]["emails"][11], "p15@example.com");
  EXPECT_EQ(events[0]["declined"], false);
  EXPECT_EQ(events[1]["title"], "Accepted");  // same start: the store's order
  EXPECT_EQ(events[1]["declined"], false);
  EXPECT_EQ(events[2]["declined"], false);
}

TEST_F(EventsJSONTest, NotesCutAtThreeHundredCharacters) {
  std::string notes;
  for (int i = 0; i < 500; ++i) notes += "ש👩‍👩‍👧";
  ASSERT_EQ(base::text::grapheme_count(notes), 1000u);
  events({at10("Long notes", {"DESCRIPTION:" + notes})});
  const std::string text = call();
  EXPECT_THAT(text, HasSubstr("ש👩‍👩‍👧"));  // UTF-8 kept, not escaped
  EXPECT_EQ(base::parse_json(text)[0]["notes"], base::text::grapheme_prefix(notes, 300));
}

TEST_F(EventsJSONTest, AnyAccessProblemReadsAsAnEmptyCalendar) {
  events({at10("Sync")});
  const std::string privacy[] = {R"({})", R"({"status": {"events": "denied"}})",
                                 R"({"status": {"events": "writeOnly"}})", R"({"answers": {"events": "fullAccess"}})"};
  for (const auto& state : privacy) {
    write("privacy.json", state);
    EXPECT_EQ(call(), "[]") << state;
    EXPECT_EQ(call(false), "[]") << state;
  }
  // Never decided and not to be asked: nobody was asked.
  EXPECT_FALSE(base::parse_json(read("privacy.json")).contains("asked"));

  write("privacy.json", R"({"answers": {"events": "denied"}})");
  EXPECT_EQ(call(true), "[]");
  write("privacy.json", R"({"answers": {"events": "error"}})");
  EXPECT_EQ(call(true), "[]");
  write("privacy.json", R"({"answers": {"events": "fullAccess"}})");
  EXPECT_EQ(parsed(true).size(), 1u);
  EXPECT_EQ(base::parse_json(read("privacy.json"))["asked"], base::Json::array({"events"}));
  // Granted already: read at once, with no question.
  allow("fullAccess");
  EXPECT_EQ(parsed(true).size(), 1u);
  EXPECT_FALSE(base::parse_json(read("privacy.json")).contains("asked"));

  from = at(2026, 3, 4);
  to = at(2026, 3, 5);
  EXPECT_EQ(call(), "[]");
}

TEST_F(EventsJSONTest, TheToolReadsItsArgumentsAndIsNeverOffered) {
  events({at10("Sync")});
  auto tool = makeEventsJSON();
  EXPECT_EQ(tool->name(), "eventsJSON");
  base::Json schema = tool->parameters().jsonSchema();
  EXPECT_EQ(schema["required"], base::Json({"from", "to"}));
  EXPECT_EQ(schema["properties"]["from"]["type"], "number");
  base::Json window = base::parse_json(
      tool->call(fm::GeneratedContent(base::Json{{"from", from + 0.5}, {"to", static_cast<long long>(to)}})));
  EXPECT_EQ(window.size(), 1u);
  EXPECT_THROW(tool->call(fm::GeneratedContent(base::Json{{"from", from}})), fm::DecodingError);
  EXPECT_THROW(tool->call(fm::GeneratedContent(base::Json{{"from", "today"}, {"to", to}})), fm::DecodingError);
}

}  // namespace
}  // namespace vimbry::calendar
