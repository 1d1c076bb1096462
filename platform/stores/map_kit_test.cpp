#include "platform/stores/map_kit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/system/test_sim_dir.h"

namespace platform::mapkit {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two cafes 1.1 km apart in Tel Aviv, a street address there, and a museum in Jerusalem.
constexpr const char* PLACES = R"({"places": [
  {"name": "Cafe Nimrod", "category": "MKPOICategoryCafe",
   "address": {"en": {"full": "12 Rothschild Blvd, Tel Aviv", "short": "12 Rothschild Blvd"},
               "he": {"full": "שדרות רוטשילד 12, תל אביב", "short": "רוטשילד 12"}},
   "phone": "+972 3-555-0100", "url": "https://nimrod.example/",
   "latitude": 32.0636, "longitude": 34.7740, "queries": ["coffee"]},
  {"name": "Kiosk Dizengoff", "category": "MKPOICategoryCafe",
   "address": {"en": {"full": "50 Dizengoff St, Tel Aviv", "short": "50 Dizengoff St"}},
   "latitude": 32.0738, "longitude": 34.7745},
  {"name": "14 Rothschild Blvd",
   "address": {"en": {"full": "14 Rothschild Blvd, Tel Aviv", "short": "14 Rothschild Blvd"}},
   "latitude": 32.0640, "longitude": 34.7745},
  {"name": "Israel Museum", "category": "MKPOICategoryMuseum",
   "address": {"en": {"full": "Derech Ruppin 11, Jerusalem", "short": "Derech Ruppin 11"}},
   "latitude": 31.7724, "longitude": 35.2042}
]})";

class MapKitTest : public SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    map(PLACES);
  }
  void map(std::string_view json) {
    std::filesystem::create_directories(dir / "maps");
    base::files::write_atomic(dir / "maps/places.json", json);
  }
  void script(const char* key, const char* json) {
    base::Json m = base::parse_json(PLACES);
    m[key] = base::parse_json(json);
    map(base::dump(m));
  }
  static std::vector<std::string> names(const std::vector<MapItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.name);
    return out;
  }
};

TEST_F(MapKitTest, LocalSearch) {
  const Region tel_aviv = MKCoordinateRegionMakeWithDistance({32.07, 34.78}, 20'000, 20'000);
  const Region by_nimrod = MKCoordinateRegionMakeWithDistance({32.0636, 34.7740}, 3'000, 3'000);
  const Region two_km = MKCoordinateRegionMakeWithDistance({32.0636, 34.7740}, 2'000, 2'000);
  struct Case {
    const char* query;
    std::optional<Region> region;
    ResultType types;
    std::vector<std::string> found;
  } cases[] = {
      {"CAFE", std::nullopt, ResultType::addressAndPointOfInterest, {"Cafe Nimrod", "Kiosk Dizengoff"}},
      {"rothschild", std::nullopt, ResultType::addressAndPointOfInterest, {"Cafe Nimrod", "14 Rothschild Blvd"}},
      {"rothschild", std::nullopt, ResultType::pointOfInterest, {"Cafe Nimrod"}},
      {"coffee", std::nullopt, ResultType::addressAndPointOfInterest, {"Cafe Nimrod"}},
      {"coff", std::nullopt, ResultType::addressAndPointOfInterest, {}},  // a query is matched whole
      {"museum", std::nullopt, ResultType::addressAndPointOfInterest, {"Israel Museum"}},
      {"museum", tel_aviv, ResultType::addressAndPointOfInterest, {}},
      {"cafe", by_nimrod, ResultType::pointOfInterest, {"Cafe Nimrod", "Kiosk Dizengoff"}},
      {"cafe", two_km, ResultType::pointOfInterest, {"Cafe Nimrod"}},
      {"רוטשילד", std::nullopt, ResultType::pointOfInterest, {"Cafe Nimrod"}},
      {"sushi", tel_aviv, ResultType::addressAndPointOfInterest, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(local_search({c.query, c.region, c.types})), c.found) << c.query;
  }
  auto found = local_search({"nimrod"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pointOfInterestCategory, "MKPOICategoryCafe");
  EXPECT_EQ(found[0].address->fullAddress, "12 Rothschild Blvd, Tel Aviv");
  EXPECT_EQ(found[0].phoneNumber, "+972 3-555-0100");
  EXPECT_EQ(found[0].url, "https://nimrod.example/");
  EXPECT_EQ(found[0].location.latitude, 32.0636);
}

TEST_F(MapKitTest, SearchFailures) {
  EXPECT_THROW(local_search({"  "}), Error);
  script("search", R"({"error": "The network is down."})");
  try {
    local_search({"cafe"});
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "The network is down.");
  }
  map("not json");
  EXPECT_THAT(local_search({"cafe"}), IsEmpty());
}

TEST_F(MapKitTest, ReverseGeocodingGivesTheNearestPlaceWithin150Metres) {
  auto he = reverse_geocode({32.0637, 34.7741}, "he");
  ASSERT_EQ(he.size(), 1u);
  EXPECT_EQ(he[0].address->fullAddress, "שדרות רוטשילד 12, תל אביב");
  EXPECT_EQ(he[0].address->shortAddress, "רוטשילד 12");
  auto en = reverse_geocode({32.0637, 34.7741}, "en");
  EXPECT_EQ(en[0].address->shortAddress, "12 Rothschild Blvd");
  // Beside the street address rather than the cafe; English where the place has no Hebrew.
  EXPECT_EQ(reverse_geocode({32.0641, 34.7746}, "he")[0].address->fullAddress, "14 Rothschild Blvd, Tel Aviv");
  EXPECT_THAT(reverse_geocode({32.0700, 34.7740}, "en"), IsEmpty());  // 700 m from anything
  script("reverseGeocoding", R"({"error": "Geocoding failed."})");
  EXPECT_THROW(reverse_geocode({32.0637, 34.7741}, "en"), Error);
}

TEST_F(MapKitTest, TravelTimeScriptedOrFromTheDistance) {
  MapItem museum = local_search({"museum"}).at(0);
  const Coordinate nimrod{32.0636, 34.7740};
  double crow = distance_between(nimrod, museum.location);
  EXPECT_NEAR(crow, 51'934, 1);  // worked out by hand
  struct Case {
    TransportType type;
    double km_per_hour;
  } cases[] = {{TransportType::automobile, 40}, {TransportType::walking, 5}, {TransportType::transit, 20}};
  for (const auto& c : cases) {
    ETA eta = calculate_eta(nimrod, museum, c.type);
    EXPECT_DOUBLE_EQ(eta.distance, 1.3 * crow);
    EXPECT_NEAR(eta.expectedTravelTime, 1.3 * crow / (c.km_per_hour * 1000 / 3600), 1e-6);
  }
  // Without a source: where the Mac is, when Location Services may tell.
  EXPECT_THROW(calculate_eta(std::nullopt, museum, TransportType::automobile), Error);
  base::files::write_atomic(dir / "location.json", R"({"latitude": 32.0636, "longitude": 34.7740})");
  base::files::write_atomic(dir / "privacy.json", R"({"status": {"location": "authorizedAlways"}})");
  EXPECT_DOUBLE_EQ(calculate_eta(std::nullopt, museum, TransportType::walking).distance, 1.3 * crow);

  script("eta", R"({"automobile": {"expectedTravelTime": 840, "distance": 5430}, "transit": {"error": "No route."}})");
  ETA drive = calculate_eta(nimrod, museum, TransportType::automobile);
  EXPECT_EQ(drive.expectedTravelTime, 840);
  EXPECT_EQ(drive.distance, 5430);
  EXPECT_THROW(calculate_eta(nimrod, museum, TransportType::transit), Error);
  EXPECT_DOUBLE_EQ(calculate_eta(nimrod, museum, TransportType::walking).distance, 1.3 * crow);
}

TEST_F(MapKitTest, OpeningInMapsIsLoggedOrFails) {
  MapItem museum = local_search({"museum"}).at(0);
  EXPECT_TRUE(open_in_maps(museum, TransportType::transit));
  EXPECT_TRUE(open_in_maps(museum, std::nullopt));
  auto lines = base::text::split(base::files::read(dir / "maps/opened.jsonl").value_or(""), "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(base::parse_json(lines[0]),
            base::parse_json(R"({"destination": {"name": "Israel Museum", "latitude": 31.7724,
                                 "longitude": 35.2042}, "mode": "transit"})"));
  EXPECT_TRUE(base::parse_json(lines[1])["mode"].is_null());
  script("openInMaps", R"({"fail": true})");
  EXPECT_FALSE(open_in_maps(museum, TransportType::automobile));
  EXPECT_EQ(base::text::split(base::files::read(dir / "maps/opened.jsonl").value_or(""), "\n").size(), 3u);
}

TEST_F(MapKitTest, EverySearchIsLoggedEvenAFailedOne) {
  local_search({"coffee", MKCoordinateRegionMakeWithDistance({32.06, 34.77}, 2000, 2000), ResultType::pointOfInterest});
  script("search", R"({"error": "offline"})");
  EXPECT_THROW(local_search({"museum"}), Error);
  auto lines = base::text::split(base::files::read(dir / "maps/searched.jsonl").value_or(""), "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(base::parse_json(lines[0]), base::parse_json(R"({"query": "coffee", "region": {"latitude": 32.06,
      "longitude": 34.77, "metres": 2000.0}, "pointsOfInterestOnly": true})"));
  EXPECT_EQ(base::parse_json(lines[1]), base::parse_json(R"({"query": "museum", "region": null,
      "pointsOfInterestOnly": false})"));
}

}  // namespace
}  // namespace platform::mapkit
