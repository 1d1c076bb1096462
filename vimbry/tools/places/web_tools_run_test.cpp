// The web tools in the shipping helper program, run as the model and the main program run them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "testing/vimbry_run.h"
#include "testing/fixtures/web_server.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* tavilyKey = "tvly-run-secret-7";

class WebToolsRun : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    runner = std::make_unique<::testing::VimbryRun>(
        VIMBRY_BINARY, ::testing::VimbryWorld{.environment = {{"TAVILY_API_KEY", tavilyKey}}});
    write(runner->sim() / "privacy.json", R"({"status": {"location": "authorizedWhenInUse"}})");
    write(runner->sim() / "location.json", R"({"latitude": 32.0636, "longitude": 34.774})");
    write(runner->sim() / "defaults" / "vimbry.json",
          base::dump(base::Json{{"OpenMeteoSearchURL", web.url("/geo")},
                                {"OpenMeteoForecastURL", web.url("/meteo")},
                                {"TavilyURL", web.url("/tavily")},
                                {"DuckDuckGoURL", web.url("/ddg")}}));
    web.answer("/geo/v1/search",
               {.body = R"({"results": [{"name": "Paris", "country": "France", "latitude": 48.85, "longitude": 2.35}]})"});
    web.answer("/meteo/v1/forecast", {.body = R"({
        "current": {"temperature_2m": 12.4, "weather_code": 3, "wind_speed_10m": 9.7},
        "daily": {"time": ["2026-12-16", "2026-12-17", "2026-12-18"], "weather_code": [61, 0, 95],
                  "temperature_2m_max": [13.9, 20, 18.5], "temperature_2m_min": [8.1, 11, 9.0],
                  "precipitation_probability_max": [80, 0, 45]}})"});
  }
  void TearDown() override {
    runner.reset();
    TestHome::TearDown();
  }
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    base::files::write_atomic(file, text);
  }
  // What the model was given back from its tool call.
  std::string toolOutput() const {
    auto requests = runner->modelRequests();
    return requests.size() < 2 ? "" : base::dump(requests[1]["transcript"], {.ensure_ascii = false});
  }

  ::testing::WebServer web;
  std::unique_ptr<::testing::VimbryRun> runner;
};

TEST_F(WebToolsRun, TheToolListOffersTheWebTools) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);
  EXPECT_EQ(parameters["searchWeb"]["required"], base::Json::array({"query"}));
  EXPECT_EQ(parameters["readWikipedia"]["required"], base::Json::array({"topic"}));
  EXPECT_EQ(parameters["findImage"]["required"], base::Json::array({"subject"}));
  EXPECT_EQ(parameters["readPage"]["x-order"], base::Json::array({"url", "from"}));
  EXPECT_EQ(parameters["readPage"]["required"], base::Json::array({"url"}));
  EXPECT_EQ(parameters["readPage"]["properties"]["from"]["type"], "integer");
  EXPECT_EQ(parameters["getWeather"]["x-order"], base::Json::array({"city"}));
  EXPECT_TRUE(parameters["getWeather"]["required"].empty());
}

TEST_F(WebToolsRun, TheModelCannotReadTheMachineItself) {
  web.answer("/private", {.body = "<p>secret</p>", .contentType = "text/html"});
  auto lines = runner->chatCallingTool("read the page at " + web.url("/private"), "readPage",
                                       {{"url", web.url("/private")}}, "I can't.");
  EXPECT_THAT(toolOutput(), HasSubstr("That address can't be read.")) << runner->last().out << runner->last().err;
  EXPECT_THAT(lines, ::testing::Contains(base::Json("I can't.")));
  EXPECT_THAT(runner->last().out, Not(HasSubstr("Reading the page"))) << "no status before a refusal";
  EXPECT_TRUE(web.requests().empty());
}

TEST_F(WebToolsRun, TheModelsWeatherCallGivesCardsAndARunByNameNone) {
  auto lines = runner->chatCallingTool("what's the weather in Paris?", "getWeather", {{"city", "Paris"}}, "Grey.");
  base::Json shown;
  for (const auto& line : lines) {
    if (line.is_object() && line.contains("cards")) shown = line["cards"];
  }
  ASSERT_EQ(shown.size(), 4u) << runner->last().out << runner->last().err;
  EXPECT_EQ(shown[0]["title"], "Paris, France");
  EXPECT_EQ(shown[0]["highlight"], "12.4°C");
  EXPECT_EQ(shown[1]["title"], "Wednesday, Dec 16");
  EXPECT_THAT(toolOutput(), HasSubstr("Paris, France now: 12.4°C, overcast, wind 9.7 km/h"));
  EXPECT_THAT(toolOutput(), HasSubstr("Shown to the user as cards"));

  base::Json result = runner->runTool("getWeather", {{"city", "Paris"}}, false, "weather in Paris");
  const std::string said = result["result"];
  EXPECT_EQ(base::text::split(said, "\n").size(), 4u) << said;
  EXPECT_THAT(said, Not(HasSubstr("Shown to the user")));
  EXPECT_EQ(result["fetched"], true);
}

TEST_F(WebToolsRun, TheSearchKeyStaysOutOfTheLogAndTheOutput) {
  web.answer("/tavily/search", {.status = 401, .body = R"({"detail": "bad key tvly-run-secret-7"})"});
  web.answer("/ddg/html/", {.status = 503});
  runner->chatCallingTool("will it rain? search the news", "searchWeb", {{"query", "news"}}, "Nothing.");
  EXPECT_THAT(toolOutput(), HasSubstr("Failed: HTTP 503"));
  ASSERT_EQ(web.requests().front().header("Authorization"), std::string("Bearer ") + tavilyKey);
  EXPECT_THAT(runner->debugLog(), HasSubstr("searchWeb"));
  for (const std::string& text : {runner->debugLog(), runner->last().out, runner->last().err}) {
    EXPECT_THAT(text, Not(HasSubstr(tavilyKey)));
  }
}

}  // namespace
}  // namespace vimbry::places
