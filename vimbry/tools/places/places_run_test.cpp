// The place tools in the shipping helper program, run as the main program and the model run
// them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "base/regex.h"
#include "build_paths.h"
#include "testing/vimbry_run.h"
#include "testing/web_server.h"
#include "vimbry/tools/places/test_places.h"

namespace vimbry::places {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Each run's world lies in the test's own temporary folder.
class PlacesRun : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    runner = std::make_unique<::testing::VimbryRun>(VIMBRY_BINARY);
    write(runner->sim() / "privacy.json", R"({"status": {"location": "authorizedWhenInUse"}})");
    write(runner->sim() / "location.json", R"({"latitude": 32.0636, "longitude": 34.774})");
    base::Json map = base::parse_json(placesMap);
    map["eta"] = {{"automobile", {{"expectedTravelTime", 840}, {"distance", 5430}}}};
    write(runner->sim() / "maps" / "places.json", base::dump(map));
    web.answer("/json", {.body = R"({"loc": "32.08,34.78", "city": "Tel Aviv"})"});
    write(runner->sim() / "defaults" / "vimbry.json", base::dump(base::Json{{"IPLocationURL", web.url("/json")}}));
  }
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    base::files::write_atomic(file, text);
  }
  void remember(const std::vector<std::string>& facts) {
    write(runner->home() / ".kelbrin_memory" / "facts.json", base::dump(base::Json(facts)));
  }

  void TearDown() override {
    runner.reset();
    TestHome::TearDown();
  }

  ::testing::WebServer web;
  std::unique_ptr<::testing::VimbryRun> runner;
};

TEST_F(PlacesRun, TheToolListOffersThePlaceTools) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);
  ASSERT_TRUE(parameters.count("getMyLocation") && parameters.count("findPlace") && parameters.count("getDirections"));
  EXPECT_TRUE(parameters["getMyLocation"]["properties"].empty());
  EXPECT_EQ(parameters["findPlace"]["required"], base::Json::array({"place"}));
  const base::Json& directions = parameters["getDirections"];
  EXPECT_EQ(directions["required"], base::Json::array({"to"}));
  EXPECT_EQ(directions["x-order"], base::Json::array({"to", "mode", "showMap"}));
  EXPECT_EQ(directions["properties"]["mode"]["enum"], base::Json::array({"driving", "walking", "transit"}));
  EXPECT_EQ(directions["properties"]["showMap"]["type"], "boolean");
}

TEST_F(PlacesRun, WhereTheUserIsByName) {
  base::Json result = runner->runTool("getMyLocation", base::Json::object());
  EXPECT_EQ(result["result"], "12 Rothschild Blvd, Tel Aviv (32.0636, 34.774)") << runner->last().err;
  EXPECT_EQ(result["fetched"], false);
}

TEST_F(PlacesRun, ATripQuestionIsAnsweredByTheShortcutWithoutTheModel) {
  remember({"Home address: 12 Herzl St, Tel Aviv", "I drive everywhere"});
  auto lines = runner->chatCallingTool("how long to get home?", "getDirections", {{"to", "home"}}, "Not this.");
  EXPECT_THAT(lines, Contains(base::Json("Home by car, with traffic now: 14 min (5.4 km)"))) << runner->last().out;
  EXPECT_TRUE(runner->modelRequests().empty());
}

TEST_F(PlacesRun, TheModelsFindPlaceCallGivesCards) {
  auto lines = runner->chatCallingTool("find Cafe Nimrod on the map", "findPlace", {{"place", "Cafe Nimrod"}}, "On Rothschild.");
  base::Json shown;
  for (const auto& line : lines) {
    if (line.is_object() && line.contains("cards")) shown = line["cards"];
  }
  ASSERT_EQ(shown.size(), 1u) << runner->last().out << runner->last().err;
  EXPECT_EQ(shown[0]["title"], "Cafe Nimrod");
  EXPECT_EQ(shown[0]["link"], "https://nimrod.example/");
  EXPECT_THAT(lines, Contains(base::Json("On Rothschild.")));
  auto requests = runner->modelRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(base::dump(requests[1]["transcript"]), HasSubstr("Shown to the user as cards"));
}

TEST_F(PlacesRun, TheMainProgramReadsTheMinutesOfARunByName) {
  base::Json result = runner->runTool("getDirections", {{"to", "Israel Museum"}, {"mode", "driving"}});
  const std::string said = result["result"];
  static const base::Regex minutes(R"re(: (\d+) min)re");
  auto m = minutes.search(said);
  ASSERT_TRUE(m) << said;
  EXPECT_EQ(m->group(1), "14");
  EXPECT_TRUE(said.ends_with(". Maps was not opened.")) << said;
  EXPECT_THAT(runner->last().out, HasSubstr(R"({"status":"Working out the route…"})"));

  result = runner->runTool("getDirections", {{"to", "Israel Museum"}}, false, "how long to the museum?");
  EXPECT_THAT(std::string(result["result"]), ::testing::StartsWith("How the user goes is unknown."));
  EXPECT_THAT(runner->last().out, ::testing::Not(HasSubstr("status"))) << "no status line without a mode";

  result = runner->runTool("getDirections", {{"to", "Israel Museum"}, {"mode", "flying"}});
  EXPECT_EQ(result["result"], "Failed: Unexpected rawValue \"flying\" for Mode");
}

}  // namespace
}  // namespace vimbry::places
