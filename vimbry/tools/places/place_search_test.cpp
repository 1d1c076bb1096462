#include "vimbry/tools/places/place_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/http.h"
#include "base/url.h"
#include "vimbry/cards.h"
#include "vimbry/tools/places/test_places.h"

namespace vimbry::places {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class PlaceSearchTest : public PlacesTest {
 protected:
  std::string found(const std::string& place) { return called(*tool, {{"place", place}}); }
  std::shared_ptr<Tool> tool = makePlaceSearch();
};

struct SplitCase {
  const char* place;
  std::vector<std::string> parts;
};

TEST(NearParts, SplitsAtTheWordAsWritten) {
  for (const SplitCase& c : {SplitCase{"sushi near Rothschild Boulevard", {"sushi", "Rothschild Boulevard"}},
                             SplitCase{"מסעדות ליד הכנרת", {"מסעדות", "הכנרת"}},
                             SplitCase{"sushi Near Rothschild", {"sushi Near Rothschild"}},
                             SplitCase{"a near b near c", {"a", "b", "c"}},
                             SplitCase{"a near b ליד c", {"a", "b", "c"}},
                             SplitCase{"nearby cafes", {"nearby cafes"}}}) {
    EXPECT_EQ(nearParts(c.place), c.parts) << c.place;
  }
}

TEST_F(PlaceSearchTest, TheMapLinkReadsBackTheWholeName) {
  for (const std::string name : {"Ben & Jerry's", "a=b+c", "קפה 100%", "Ben's ? / Café"}) {
    std::string link = mapLink(name, 32.0, 34.7818);
    auto parts = base::url::parse(link);
    ASSERT_TRUE(parts) << link;
    EXPECT_EQ(parts->host, "maps.apple.com");
    std::vector<std::string> items = base::text::split(parts->query, "&");
    ASSERT_EQ(items.size(), 2u) << link;
    EXPECT_EQ(base::url_decode(items[0].substr(2)), name) << link;
    EXPECT_EQ(items[1], "ll=32.0,34.7818");
  }
  EXPECT_EQ(mapLink("Ben & Jerry's", 1, 2), "https://maps.apple.com/?q=Ben%20%26%20Jerry's&ll=1.0,2.0");
}

TEST_F(PlaceSearchTest, EachPlaceIsALineAndACard) {
  std::string said = found("Cafe Nimrod");
  EXPECT_EQ(said,
            "Cafe Nimrod · Cafe · 12 Rothschild Blvd, Tel Aviv · +972 3-555-0100 · https://nimrod.example/ · "
            "https://maps.apple.com/?q=Cafe%20Nimrod&ll=32.0636,34.774 · 32.0636,34.774" +
                shownAsCards());
  EXPECT_THAT(said, ::testing::HasSubstr("(Shown to the user as cards"));
  EXPECT_EQ(cards.get(), std::vector<Card>({{"Cafe Nimrod", "Cafe · 12 Rothschild Blvd, Tel Aviv", "+972 3-555-0100",
                                             "https://nimrod.example/", {"Directions"}}}));
  cards.set({});
  inHebrew = true;
  EXPECT_THAT(found("Bar Dizengoff"), ::testing::StartsWith("Bar Dizengoff · Nightlife · 50 Dizengoff St, Tel Aviv · "
                                                            "http://bar.example/ · https://maps.apple.com/"));
  ASSERT_EQ(cards.get().size(), 1u);
  EXPECT_EQ(cards.get()[0].link, "https://maps.apple.com/?q=Bar%20Dizengoff&ll=32.0738,34.7745")
      << "a plain http site is not linked";
  EXPECT_EQ(cards.get()[0].highlight, "");
  EXPECT_EQ(cards.get()[0].buttons, std::vector<std::string>{"הוראות הגעה"});
  EXPECT_FALSE(fetched) << "nothing fetched from the web";
}

TEST_F(PlaceSearchTest, SixOfSevenAreShownAndANamelessOneHasNoCard) {
  base::Json places = base::Json::array();
  places.push_back({{"category", "MKPOICategoryCafe"}, {"latitude", 32.06}, {"longitude", 34.77}});
  for (int i = 1; i <= 6; ++i) {
    places.push_back({{"name", "Cafe " + std::to_string(i)}, {"category", "MKPOICategoryCafe"},
                      {"latitude", 32.06 + i / 1000.0}, {"longitude", 34.77}});
  }
  map(base::dump(base::Json{{"places", places}}));
  std::string said = found("cafe");
  std::vector<std::string> lines = base::text::split(said, "\n");
  ASSERT_EQ(lines.size(), 7u) << said;  // six places and the cards note
  EXPECT_THAT(lines[0], ::testing::StartsWith("Cafe · https://maps.apple.com/?q=&ll=32.06,34.77"));
  EXPECT_THAT(lines[5], ::testing::StartsWith("Cafe 5 · "));
  std::vector<std::string> titles;
  for (const Card& c : cards.get()) titles.push_back(c.title);
  EXPECT_THAT(titles, ElementsAre("Cafe 1", "Cafe 2", "Cafe 3", "Cafe 4", "Cafe 5"));
}

TEST_F(PlaceSearchTest, NearLooksAroundTheFirstPlaceFoundThenSearchesPlacesOfInterestOnly) {
  found("cafe near Rothschild");
  auto searched = logged("searched.jsonl");
  ASSERT_EQ(searched.size(), 2u);
  EXPECT_EQ(searched[0], base::parse_json(R"({"query": "Rothschild", "region": {"latitude": 32.0636,
      "longitude": 34.774, "metres": 20000.0}, "pointsOfInterestOnly": false})"));
  EXPECT_EQ(searched[1], base::parse_json(R"({"query": "cafe", "region": {"latitude": 32.0636,
      "longitude": 34.774, "metres": 2000.0}, "pointsOfInterestOnly": true})"))
      << "around Cafe Nimrod, the first place on Rothschild";
}

TEST_F(PlaceSearchTest, AnAnchorNotFoundLeavesTheWholeTextInTheUsersRegion) {
  web.answer("/search", {.body = "[]"});
  EXPECT_EQ(found("cafes near me"), "Not found.");
  auto searched = logged("searched.jsonl");
  ASSERT_EQ(searched.size(), 2u);
  EXPECT_EQ(searched[0]["query"], "me");
  EXPECT_EQ(searched[1]["query"], "cafes near me");
  EXPECT_EQ(searched[1]["region"]["metres"], 20000.0);
  EXPECT_FALSE(searched[1]["pointsOfInterestOnly"]);
}

TEST_F(PlaceSearchTest, ARoughPositionSetsNoRegion) {
  allowLocation("denied");
  found("museum");
  auto searched = logged("searched.jsonl");
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_TRUE(searched[0]["region"].is_null());
  EXPECT_EQ(cards.get().size(), 1u) << "the museum, however far";
  EXPECT_TRUE(fetched) << "the position came by IP";

  web.answer("/json", {.status = 500});
  EXPECT_THAT(found("museum"), ::testing::StartsWith("Israel Museum · ")) << "a failed position is not reported";
}

TEST_F(PlaceSearchTest, OpenStreetMapAnswersWhenTheMapFindsNothing) {
  web.answer("/search", {.body = R"([
      {"display_name": "Kfar Blum, Upper Galilee, Israel", "type": "village", "lat": "33.17", "lon": "35.60"},
      {"display_name": "Kfar Blum Guest House", "lat": 33.1}])"});
  EXPECT_EQ(found("Kfar Blum"),
            "Kfar Blum, Upper Galilee, Israel (village), 33.17, 35.60\nKfar Blum Guest House (), , ");
  EXPECT_TRUE(cards.get().empty());
  const auto request = web.requests().back();
  EXPECT_EQ(request.path, "/search");
  EXPECT_EQ(request.param("q"), "Kfar Blum");
  EXPECT_EQ(request.param("format"), "json");
  EXPECT_EQ(request.param("limit"), "3");
  EXPECT_EQ(request.param("accept-language"), "en");
  EXPECT_EQ(request.header("User-Agent"), "Orvessa");

  found("כפר בלום");
  EXPECT_EQ(web.requests().back().param("accept-language"), "he") << "a Hebrew letter";
  inHebrew = true;
  found("Kfar Blum");
  EXPECT_EQ(web.requests().back().param("accept-language"), "he");

  script("search", R"({"error": "offline"})");
  for (const char* body : {"[]", R"({"error": "busy"})", R"([{"display_name": "x"}, 7])", "<html>"}) {
    web.answer("/search", {.body = body});
    EXPECT_EQ(found("Israel Museum"), "Not found.") << body;
  }
  web.answer("/search", {.status = 503});
  EXPECT_EQ(found("Israel Museum"), "Failed: HTTP 503");
}

}  // namespace
}  // namespace vimbry::places
