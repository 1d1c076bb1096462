#include "vimbry/tools/places/whereabouts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/clock.h"
#include "testing/eventually.h"
#include "vimbry/tools/places/my_location.h"
#include "vimbry/tools/places/test_places.h"

namespace vimbry::places {
namespace {

class WhereaboutsTest : public PlacesTest {
 protected:
  void SetUp() override {
    PlacesTest::SetUp();
    base::set_clock(clock);
  }
  void TearDown() override {
    base::set_clock(nullptr);
    PlacesTest::TearDown();
  }

  // getMyLocation's text, the test clock moved on by `seconds` once the race waits on it (and
  // not at all for 0, so a call that waited would never end the test).
  std::string locatedAfter(double seconds) {
    std::atomic<bool> done = false;
    std::string said;
    std::thread asking([&] {
      said = called(*makeMyLocation(), base::Json::object());
      done = true;
    });
    if (seconds > 0) {
      // The time limit and the live updates both wait on the clock.
      EXPECT_TRUE(::testing::eventually([&] { return done || clock->waiters() >= 2; }));
      clock->advance(seconds);
    }
    bool ended = ::testing::eventually([&] { return done.load(); });
    if (!ended) clock->advance(3600);
    asking.join();
    EXPECT_TRUE(ended) << "still waiting on the clock";
    return said;
  }

  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
};

constexpr const char* roughly = " (32.08, 34.78), roughly: by IP address, as Location Services are not allowed for Orvessa";

TEST_F(WhereaboutsTest, DeniedGoesStraightToTheRoughPositionByAddress) {
  for (const char* status : {"denied", "restricted"}) {
    allowLocation(status);
    EXPECT_EQ(locatedAfter(0), std::string("Tel Aviv, IL") + roughly) << status;
  }
  EXPECT_TRUE(fetched);
  EXPECT_EQ(web.requests().at(0).header("User-Agent"), "Orvessa");
  EXPECT_EQ(web.requests().at(0).params.size(), 0u);
}

TEST_F(WhereaboutsTest, APreciseFixIsNamedInTheMessagesLanguage) {
  at(R"({"latitude": 32.0636, "longitude": 34.774, "liveUpdate": {"after": 3}})");
  EXPECT_EQ(locatedAfter(3), "12 Rothschild Blvd, Tel Aviv (32.0636, 34.774)");
  inHebrew = true;
  EXPECT_EQ(locatedAfter(3), "שדרות רוטשילד 12, תל אביב (32.0636, 34.774)") << "still English around it";
  EXPECT_TRUE(web.requests().empty());
}

TEST_F(WhereaboutsTest, NoFixWithinFiveSecondsFallsBackByAddress) {
  at(R"({"latitude": 32.0636, "longitude": 34.774, "liveUpdate": {"after": 7}})");
  EXPECT_EQ(locatedAfter(fixTimeLimit), std::string("Tel Aviv, IL") + roughly);
  at(R"({"latitude": 32.0636, "longitude": 34.774, "liveUpdate": {"update": "none"}})");
  EXPECT_EQ(locatedAfter(fixTimeLimit), std::string("Tel Aviv, IL") + roughly);
}

TEST_F(WhereaboutsTest, ADenialEndsTheWaitBeforeTheLimit) {
  at(R"({"latitude": 32.0636, "longitude": 34.774, "liveUpdate": {"after": 1, "update": "denied"}})");
  EXPECT_EQ(locatedAfter(1), std::string("Tel Aviv, IL") + roughly);
}

TEST_F(WhereaboutsTest, AFixThatCannotBeNamedKeepsItsNumbers) {
  at(R"({"latitude": 32.5, "longitude": 34.0})");
  EXPECT_EQ(locatedAfter(0), " (32.5, 34.0)") << "nothing on the map that near";
  at(R"({"latitude": 32.0636, "longitude": 34.774})");
  script("reverseGeocoding", R"({"error": "The operation couldn't be completed."})");
  EXPECT_EQ(locatedAfter(0), " (32.0636, 34.774)");
}

struct WhereaboutsAddressCase {
  const char* name;
  const char* body;
  std::optional<Whereabouts> found;
};

class ByAddress : public WhereaboutsTest, public ::testing::WithParamInterface<WhereaboutsAddressCase> {};

TEST_P(ByAddress, ReadsTwoNumbersFromLoc) {
  allowLocation("denied");
  web.answer("/json", {.body = GetParam().body});
  std::optional<Whereabouts> got = whereabouts();
  ASSERT_EQ(got.has_value(), GetParam().found.has_value());
  if (!got) return;
  EXPECT_EQ(got->lat, GetParam().found->lat);
  EXPECT_EQ(got->lon, GetParam().found->lon);
  EXPECT_EQ(got->place, GetParam().found->place);
  EXPECT_TRUE(got->rough);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByAddress,
    ::testing::Values(
        WhereaboutsAddressCase{"EmptyRegionLeftOut", R"({"loc": "32.08,34.78", "city": "Tel Aviv", "region": "", "country": "IL"})",
                    Whereabouts{32.08, 34.78, "Tel Aviv, IL", true}},
        WhereaboutsAddressCase{"AllThreeNamed", R"({"loc": "51.5,-0.12", "city": "London", "region": "England", "country": "GB"})",
                    Whereabouts{51.5, -0.12, "London, England, GB", true}},
        WhereaboutsAddressCase{"EmptyPiecesDropped", R"({"loc": ",32,,34,", "country": 7})", Whereabouts{32, 34, "", true}},
        WhereaboutsAddressCase{"OneNumber", R"({"loc": "32.08"})", std::nullopt},
        WhereaboutsAddressCase{"NoLoc", R"({"city": "Tel Aviv"})", std::nullopt},
        WhereaboutsAddressCase{"SpacesMakeNoNumber", R"({"loc": " 32.1,34.8"})", std::nullopt},
        WhereaboutsAddressCase{"ThreeNumbers", R"({"loc": "1,2,3"})", std::nullopt},
        WhereaboutsAddressCase{"NotAnObject", R"(["32.08,34.78"])", std::nullopt},
        WhereaboutsAddressCase{"NotJson", "32.08,34.78", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhereaboutsTest, AnUnknownOrFailedPositionIsSaid) {
  allowLocation("denied");
  web.answer("/json", {.body = R"({"loc": "32.08"})"});
  EXPECT_EQ(locatedAfter(0), "Where the user is is unknown.");
  web.answer("/json", {.status = 500});
  EXPECT_EQ(locatedAfter(0), "Failed: HTTP 500");
  EXPECT_THROW(whereabouts(), std::exception);
}

}  // namespace
}  // namespace vimbry::places
