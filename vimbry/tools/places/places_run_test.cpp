// The place, price, app and script tools in the shipping helper program, run as the main
// program and the model run them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include "base/regex.h"
#include "build_paths.h"
#include "platform/desktop/workspace.h"
#include "testing/fake_programs.h"
#include "testing/vimbry_run.h"
#include "testing/fixtures/web_server.h"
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
    write(runner->sim() / "defaults" / "vimbry.json",
          base::dump(base::Json{{"IPLocationURL", web.url("/json")},
                                {"FinanceChartURL", web.url()},
                                {"FinanceSearchURL", web.url()},
                                {"FinanceQuoteURL", web.url()}}));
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

TEST_F(PlacesRun, TheToolListOffersThemWithTheirArguments) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);
  for (const char* name : {"getQuote", "openWebsite", "openApp", "listOpenApps", "doOnMac"}) {
    ASSERT_TRUE(parameters.count(name)) << name;
  }
  EXPECT_EQ(parameters["getQuote"]["required"], base::Json::array({"symbol"}));
  EXPECT_EQ(parameters["openWebsite"]["required"], base::Json::array({"address"}));
  EXPECT_EQ(parameters["openWebsite"]["x-order"], base::Json::array({"address", "browser", "profile"}));
  EXPECT_EQ(parameters["openApp"]["required"], base::Json::array({"app"}));
  EXPECT_TRUE(parameters["listOpenApps"]["properties"].empty());
  EXPECT_EQ(parameters["doOnMac"]["properties"]["task"]["description"],
            "What to do, in words, with every detail the user gave");
}

TEST_F(PlacesRun, AShortPriceQuestionIsAnsweredFromTheQuotesSentenceWithoutAModelTurn) {
  web.answer("/v1/finance/search", {.body = R"({"quotes": [{"symbol": "NVDH", "quoteType": "EQUITY"}]})"});
  web.answer("/v8/finance/chart/NVDH",
             {.body = R"({"chart": {"result": [{"meta": {"regularMarketPrice": 42.5, "currency": "USD",
                 "previousClose": 40, "longName": "Nordvale Holdings", "symbol": "NVDH", "exchangeName": "NYQ"}}]}})"});
  auto lines = runner->chat("what's Nordvale trading at?",
                            {{{"match", {{"schema", "Needs"}}}, {"content", {{"needs", {"quotes"}}}}},
                             {{"match", {{"schema", "Asset"}}}, {"content", {{"symbol", "Nordvale"}}}}});
  EXPECT_THAT(lines, Contains(base::Json("Nordvale Holdings: 42.50 USD (+6.25% since the last close).")))
      << runner->last().out << runner->last().err;
  for (const auto& request : runner->modelRequests()) {
    EXPECT_TRUE(request.contains("schema")) << "the model was asked to answer: " << request.dump();
  }
  std::vector<std::string> asked;
  for (const auto& request : web.requests()) asked.push_back(request.path);
  EXPECT_EQ(asked, (std::vector<std::string>{"/v8/finance/chart/Nordvale", "/v1/finance/search",
                                             "/v8/finance/chart/NVDH"}));
}

TEST_F(PlacesRun, AScriptTheUserAllowsRuns) {
  ::testing::FakePrograms programs(runner->sim(), root / "fakes");
  programs.add("/usr/bin/osascript", {{}});
  const std::string script =
      "tell application \"System Events\" to tell appearance preferences to set dark mode to true";
  auto lines = runner->chat(
      "turn on dark mode",
      {{{"match", {{"model", "general-permissive"}}},
        {"toolCalls", {{{"name", "doOnMac"}, {"arguments", {{"task", "Turn on dark mode"}}}}}}},
       {{"match", {{"model", "default"}}}, {"text", "```applescript\n" + script + "\n```"}},
       {{"text", "Dark mode is on."}}},
      {"yes"});
  EXPECT_THAT(lines, Contains(base::Json{{"confirm",
                                          {{"title", "Orvessa: run this?"},
                                           {"details", "Turn on dark mode\n\n" + script},
                                           {"button", "Run"}}}}))
      << runner->last().out << runner->last().err;
  EXPECT_THAT(lines, Contains(base::Json("Dark mode is on.")));
  ASSERT_EQ(programs.runs().size(), 1u);
  EXPECT_EQ(programs.runs()[0].argv, (std::vector<std::string>{"-e", script}));
}

TEST_F(PlacesRun, TheHelperSeesTheApplicationsTheTestLaunched) {
  setenv("KELBRIN_SIM_DIR", runner->sim().c_str(), 1);
  platform::sim::reset_workspace();
  platform::sim::launch({0, "Finder", "com.apple.finder", "/System/Library/CoreServices/Finder.app"});
  pid_t safari = platform::sim::launch({0, "Safari", "com.apple.Safari", "/Applications/Safari.app"});
  platform::workspace::activate(safari);
  base::Json result = runner->runTool("listOpenApps", base::Json::object());
  platform::sim::reset_workspace();
  setenv("KELBRIN_SIM_DIR", (root / "sim").c_str(), 1);
  EXPECT_EQ(result["result"], "All the open apps:\n- Finder\n- Safari (in front)") << runner->last().err;
}

}  // namespace
}  // namespace vimbry::places
