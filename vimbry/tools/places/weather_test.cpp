#include "vimbry/tools/places/weather.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vimbry/cards.h"
#include "vimbry/tools/places/test_web.h"

namespace vimbry::places {
namespace {

using ::testing::HasSubstr;

constexpr const char* fullForecast = R"({
  "current": {"temperature_2m": 12.4, "weather_code": 2, "wind_speed_10m": 9.7},
  "daily": {"time": ["2026-12-16", "2026-12-17", "2026-12-18"],
            "weather_code": [61, 0, 95],
            "temperature_2m_max": [13.9, 20, 18.5],
            "temperature_2m_min": [8.1, 11, 9.0],
            "precipitation_probability_max": [80, 0, 45]}})";

class WeatherTest : public WebToolsTest {
 protected:
  void SetUp() override {
    WebToolsTest::SetUp();
    city("/geo/v1/search", R"({"results": [{"name": "Paris", "country": "France", "latitude": 48.85341,
                                            "longitude": 2.0}]})");
    web.answer("/meteo/v1/forecast", {.body = fullForecast});
  }
  void city(const std::string& path, const std::string& body) { web.answer(path, {.body = body}); }
  std::string weather(const std::string& message, std::optional<std::string> city = std::nullopt) {
    userMessage.set("My message: " + message + "\n\n(Now: Monday 9:00)");
    base::Json arguments = base::Json::object();
    if (city) arguments["city"] = *city;
    return called(*tool, arguments);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> searched;
    for (const auto& request : requestsTo("/geo/v1/search")) searched.push_back(request.param("name"));
    return searched;
  }
  std::shared_ptr<Tool> tool = makeWeather();
};

TEST_F(WeatherTest, ANamedCityGivesFourLinesAndFourCards) {
  const std::string said = weather("what's the weather in paris?", "Paris");
  EXPECT_EQ(said,
            "Paris, France now: 12.4°C, partly cloudy, wind 9.7 km/h\n"
            "2026-12-16: 8.1–13.9°C, rain, 80% chance of rain\n"
            "2026-12-17: 11–20°C, clear, 0% chance of rain\n"
            "2026-12-18: 9.0–18.5°C, thunderstorm, 45% chance of rain" +
                shownAsCards());
  EXPECT_THAT(shownAsCards(), HasSubstr("Shown to the user as cards"));
  EXPECT_EQ(cards.get(), std::vector<Card>({{"Paris, France", "partly cloudy, wind 9.7 km/h", "12.4°C", "", {}},
                                            {"Wednesday, Dec 16", "rain, 80% chance of rain", "8.1–13.9°C", "", {}},
                                            {"Thursday, Dec 17", "clear, 0% chance of rain", "11–20°C", "", {}},
                                            {"Friday, Dec 18", "thunderstorm, 45% chance of rain", "9.0–18.5°C", "", {}}}));
  const auto search = requestsTo("/geo/v1/search").back();
  EXPECT_EQ(search.param("name"), "Paris");
  EXPECT_EQ(search.param("count"), "1");
  EXPECT_EQ(search.param("language"), "en");
  EXPECT_EQ(search.header("User-Agent"), "Orvessa");
  const auto forecast = requestsTo("/meteo/v1/forecast").back();
  EXPECT_EQ(forecast.param("latitude"), "48.85341");
  EXPECT_EQ(forecast.param("longitude"), "2.0");
  EXPECT_EQ(forecast.param("timezone"), "auto");
  EXPECT_EQ(forecast.param("forecast_days"), "3");
  EXPECT_EQ(forecast.param("current"), "temperature_2m,weather_code,wind_speed_10m");
  EXPECT_EQ(forecast.param("daily"), "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max");
  EXPECT_TRUE(fetched);
}

TEST_F(WeatherTest, ACityTheUserDidNotNameGivesWhereTheUserIs) {
  const std::string said = weather("what should I wear today?", "Paris");
  EXPECT_THAT(said, ::testing::StartsWith(
                        "12 Rothschild Blvd, Tel Aviv (where the user is now, not Paris) now: 12.4°C, partly cloudy"));
  ASSERT_FALSE(cards.get().empty());
  EXPECT_EQ(cards.get()[0].title, "12 Rothschild Blvd, Tel Aviv");
  EXPECT_EQ(requestsTo("/meteo/v1/forecast").back().param("latitude"), "32.0636");

  cards.set({});
  EXPECT_THAT(weather("is it cold outside?", "London"),
              ::testing::StartsWith("12 Rothschild Blvd, Tel Aviv (where the user is now, not London) now: "));
  EXPECT_EQ(names(), std::vector<std::string>{"Paris"}) << "the here words skip the city search";

  cards.set({});
  EXPECT_THAT(weather("weather please", "  "), ::testing::StartsWith("12 Rothschild Blvd, Tel Aviv now: "));
  EXPECT_THAT(weather("weather please"), ::testing::StartsWith("12 Rothschild Blvd, Tel Aviv now: "));
}

TEST_F(WeatherTest, LaterCandidatesFollowTheCommas) {
  web.answers("/geo/v1/search", {{.body = "not json"},
                                 {.body = R"({"results": [{"name": "Illinois", "country": "United States",
                                              "latitude": 40, "longitude": -89.5}]})"}});
  EXPECT_THAT(weather("weather in Springfield, Illinois", "Springfield, , Illinois"),
              ::testing::StartsWith("Illinois, United States now: "));
  EXPECT_EQ(names(), (std::vector<std::string>{"Springfield, , Illinois", "Illinois"})) << "the empty one is skipped";
  EXPECT_EQ(requestsTo("/meteo/v1/forecast").back().param("latitude"), "40.0");
}

TEST_F(WeatherTest, NoCityOrNoPlace) {
  city("/geo/v1/search", R"({"results": [{"name": "Paris", "longitude": 2.3}]})");
  EXPECT_EQ(weather("weather in Paris, Texas", "Paris, Texas"), "No such city.");
  EXPECT_EQ(names(), std::vector<std::string>{"Paris, Texas"}) << "no further candidate";
  city("/geo/v1/search", R"({"results": []})");
  EXPECT_EQ(weather("weather in Atlantis", "Atlantis"), "No such city.");
  inHebrew = true;
  EXPECT_EQ(weather("מזג אוויר באטלנטיס", "Atlantis"), "No such city.");
  EXPECT_EQ(requestsTo("/geo/v1/search").back().param("language"), "he");

  allowLocation("denied");
  web.answer("/json", {.body = "{}"});
  EXPECT_EQ(weather("weather?"), "Where the user is is unknown.");
  web.answer("/json", {.status = 500});
  EXPECT_EQ(weather("weather?"), "Failed: HTTP 500");
  city("/geo/v1/search", R"({"results": [{"name": "Paris", "latitude": 1, "longitude": 2}]})");
  web.answer("/meteo/v1/forecast", {.status = 503});
  EXPECT_EQ(weather("weather in Paris", "Paris"), "Failed: HTTP 503");
}

TEST_F(WeatherTest, MissingValuesAreQuestionMarks) {
  web.answer("/meteo/v1/forecast", {.body = R"({"current": {"weather_code": "3"},
      "daily": {"time": ["2026-12-16", "someday"], "weather_code": [1], "temperature_2m_max": 5}})"});
  const std::string said = weather("weather in Paris", "Paris");
  EXPECT_EQ(said,
            "Paris, France now: ?°C, unknown, wind ? km/h\n"
            "2026-12-16: ?–?°C, partly cloudy, ?% chance of rain\n"
            "someday: ?–?°C, unknown, ?% chance of rain" + shownAsCards());
  EXPECT_EQ(cards.get().back().title, "someday");
  const std::string cardsNote = shownAsCards();
  cards.set({});
  for (const char* body : {"[]", "oops", R"({"current": 1, "daily": {"time": ["2026-12-16", 7]}})"}) {
    web.answer("/meteo/v1/forecast", {.body = body});
    EXPECT_EQ(weather("weather in Paris", "Paris"), "Paris, France now: ?°C, unknown, wind ? km/h" + cardsNote) << body;
  }
}

TEST_F(WeatherTest, InHebrew) {
  inHebrew = true;
  city("/geo/v1/search", R"({"results": [{"name": "פריז", "country": "צרפת", "latitude": 48.85, "longitude": 2.35}]})");
  const std::string said = weather("מה מזג האוויר בפריז?", "Paris");
  EXPECT_THAT(said, ::testing::StartsWith("פריז, צרפת עכשיו: 12.4°C, מעונן חלקית, רוח 9.7 קמ\"ש\n"
                                          "2026-12-16: 8.1–13.9°C, גשם, 80% סיכוי לגשם\n"));
  EXPECT_EQ(cards.get()[1].title, "יום רביעי, 16 בדצמ׳");
  EXPECT_EQ(cards.get()[0].subtitle, "מעונן חלקית, רוח 9.7 קמ\"ש");

  cards.set({});
  EXPECT_THAT(weather("מה ללבוש היום?", "Paris"),
              ::testing::StartsWith("שדרות רוטשילד 12, תל אביב (המיקום של המשתמש עכשיו, לא Paris) עכשיו: "));
  EXPECT_EQ(cards.get()[0].title, "שדרות רוטשילד 12, תל אביב");
}

TEST(WeatherSky, CodesInWords) {
  struct Case {
    base::Json code;
    const char* english;
  };
  for (const Case& c : {Case{0, "clear"}, Case{2, "partly cloudy"}, Case{3, "overcast"}, Case{45, "fog"},
                        Case{46, "unknown"}, Case{48, "fog"}, Case{56, "drizzle"}, Case{66, "rain"}, Case{81, "rain"},
                        Case{75, "snow"}, Case{86, "snow"}, Case{96, "thunderstorm"}, Case{4, "unknown"},
                        Case{100, "unknown"}, Case{-1, "unknown"}, Case{61.0, "rain"}, Case{61.5, "unknown"},
                        Case{"3", "unknown"}, Case{base::Json(), "unknown"}}) {
    EXPECT_EQ(sky(c.code), c.english) << c.code;
  }
  inHebrew = true;
  EXPECT_EQ(sky(95), "סופת רעמים");
  EXPECT_EQ(sky("0"), "לא ידוע");
  inHebrew = false;
}

}  // namespace
}  // namespace vimbry::places
