#include "vimbry/tools/places/directions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

#include "base/process.h"
#include "vimbry/tools/places/test_places.h"

namespace vimbry::places {
namespace {

using ::testing::ElementsAre;

class DirectionsTest : public PlacesTest {
 protected:
  std::string directions(const base::Json& arguments, const std::string& message = "") {
    userMessage.set("My message: " + message + "\n\n(Now: Monday 9:00)");
    return called(*tool, arguments);
  }
  std::shared_ptr<Tool> tool = makeDirections();
};

TEST_F(DirectionsTest, TheModeChoiceRefusesAnyOtherValue) {
  try {
    directions({{"to", "Cafe Nimrod"}, {"mode", "flying"}});
    FAIL() << "decoded";
  } catch (const platform::fm::DecodingError& e) {
    EXPECT_STREQ(e.what(), "Unexpected rawValue \"flying\" for Mode");
  }
  EXPECT_TRUE(queriesSearched().empty());
}

TEST_F(DirectionsTest, TheModeComesFromTheFactsOrTheModelIsToldToAsk) {
  script("eta", R"({"transit": {"expectedTravelTime": 659, "distance": 12345},
                    "automobile": {"expectedTravelTime": 60, "distance": 1000}})");
  remember({"Work address: 50 Dizengoff St, Tel Aviv", "Goes to work by bus"});
  EXPECT_EQ(directions({{"to", "the office"}}, "how long to the office?"),
            "Bar Dizengoff: 10 min, 12.3 km from here. Maps was not opened.");

  remember({"Work address: 50 Dizengoff St, Tel Aviv"});
  EXPECT_EQ(directions({{"to", "the office"}}, "how long to the office?"),
            "How the user goes is unknown. Ask them with askUser (By car | Public transport | On foot), remember their "
            "answer with rememberAboutUser (\"Goes to work by bus\"), then call this again with it.");
  inHebrew = true;
  EXPECT_EQ(directions({{"to", "Cafe Nimrod"}}),
            "לא ידוע איך המשתמש מגיע. שאל אותו עם askUser (ברכב | תחבורה ציבורית | ברגל), זכור את התשובה עם "
            "rememberAboutUser, ואז קרא לכלי שוב איתה.");
  EXPECT_EQ(queriesSearched().size(), 1u) << "nothing searched without a mode";
}

TEST_F(DirectionsTest, SavedPlacesRouteToTheirAddress) {
  script("eta", R"({"automobile": {"expectedTravelTime": 840, "distance": 5430}})");
  remember({"Home address: 12 Herzl St, Tel Aviv"});
  EXPECT_EQ(directions({{"to", "home"}, {"mode", "driving"}}, "how long to get home?"),
            "Herzl Tower: 14 min, 5.4 km from here. Maps was not opened.");
  EXPECT_THAT(queriesSearched(), ElementsAre("12 Herzl St, Tel Aviv"));

  remember({});
  EXPECT_EQ(directions({{"to", "home"}, {"mode", "driving"}}, "how long to get home?"),
            "The user's home address is not saved. Ask for it, and remember their answer.");
  EXPECT_EQ(directions({{"to", "Israel Museum"}, {"mode", "driving"}}, "how long from home to the museum?"),
            "Israel Museum: 14 min, 5.4 km from here. Maps was not opened.")
      << "home is mentioned, but the place asked for is another";
  EXPECT_EQ(directions({{"to", "Israel Museum"}, {"mode", "driving"}}, "how long from work to the museum?"),
            "The user's work address is not saved. Ask for it, and remember their answer.");
  inHebrew = true;
  EXPECT_EQ(directions({{"to", ""}, {"mode", "driving"}}, "כמה זמן הביתה?"),
            "כתובת הבית של המשתמש לא שמורה. בקש אותה, וזכור את התשובה.");
}

TEST_F(DirectionsTest, FourQueriesAreTriedBeforeNothingIsFound) {
  const std::string message = "how long to the science museum in london?";
  EXPECT_EQ(directions({{"to", "Science Museum, London"}, {"mode", "transit"}}, message),
            "No place called Science Museum, London found.");
  EXPECT_THAT(queriesSearched(), ElementsAre("Science Museum, London", "Science Museum", "Science", message));
  EXPECT_EQ(logged("searched.jsonl").at(0)["region"]["metres"], 100000.0) << "a precise position";

  at(R"({"latitude": 32.0636, "longitude": 34.774, "liveUpdate": {"update": "denied"}})");
  script("search", R"({"error": "offline"})");
  inHebrew = true;
  EXPECT_EQ(directions({{"to", "tel-aviv/jaffa port"}, {"mode", "transit"}}), "לא נמצא מקום בשם tel-aviv/jaffa port.");
  auto searched = logged("searched.jsonl");
  ASSERT_EQ(searched.size(), 7u) << "the empty message is no query";
  EXPECT_EQ(searched[5]["query"], "tel aviv");
  EXPECT_EQ(searched[6]["query"], "tel");
  EXPECT_TRUE(searched[4]["region"].is_null()) << "only a rough position";
}

struct Figures {
  double seconds;
  double metres;
  const char* said;
};

TEST_F(DirectionsTest, MinutesAreCutAndKilometresKeepOnePoint) {
  for (const Figures& f : {Figures{659, 12345, "10 min, 12.3 km"}, Figures{59, 40, "0 min, 0.0 km"},
                           Figures{3600.9, 1050, "60 min, 1.1 km"}}) {
    script("eta", base::dump(base::Json{{"walking", {{"expectedTravelTime", f.seconds}, {"distance", f.metres}}}}));
    EXPECT_EQ(directions({{"to", "Cafe Nimrod"}, {"mode", "walking"}}),
              std::string("Cafe Nimrod: ") + f.said + " from here. Maps was not opened.");
  }
  inHebrew = true;
  EXPECT_EQ(directions({{"to", "Cafe Nimrod"}, {"mode", "walking"}}),
            "Cafe Nimrod: 60 דקות, 1.1 ק\"מ מכאן. המפות לא נפתחו.");
}

TEST_F(DirectionsTest, KilometresKeepAPointUnderACommaLocale) {
  // A locale whose decimal mark is a comma, built here since the machine may have none.
  const auto locales = root / "locales";
  std::filesystem::create_directories(locales);
  base::ProcessOptions build;
  build.argv = {"localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()};
  base::run_process(build, "", 120);
  setenv("LOCPATH", locales.c_str(), 1);
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && *std::localeconv()->decimal_point == ',';
  if (!comma) {
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    GTEST_SKIP() << "no comma-decimal locale could be made";
  }
  script("eta", R"({"automobile": {"expectedTravelTime": 840, "distance": 5430}})");
  std::string said = directions({{"to", "Cafe Nimrod"}, {"mode", "driving"}});
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(said, "Cafe Nimrod: 14 min, 5.4 km from here. Maps was not opened.");
}

TEST_F(DirectionsTest, MapsOpensWithTheModeAndAFailedOpenIsSaid) {
  EXPECT_THAT(directions({{"to", "Israel Museum"}, {"mode", "walking"}, {"showMap", true}}),
              ::testing::EndsWith(" km from here. The route is open in Maps."));
  auto opened = logged("opened.jsonl");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["mode"], "walking");
  EXPECT_EQ(opened[0]["destination"]["name"], "Israel Museum");

  script("openInMaps", R"({"fail": true})");
  EXPECT_THAT(directions({{"to", "Israel Museum"}, {"mode", "walking"}, {"showMap", true}}),
              ::testing::EndsWith(" km from here. Maps was not opened."));
  inHebrew = true;
  EXPECT_THAT(directions({{"to", "Israel Museum"}, {"mode", "transit"}, {"showMap", true}}),
              ::testing::EndsWith(". המפות לא נפתחו."));
  EXPECT_EQ(logged("opened.jsonl").size(), 1u);
}

TEST_F(DirectionsTest, NoEstimateTellsTheModelNotToGuess) {
  script("eta", R"({"transit": {"error": "Directions Not Available"}})");
  EXPECT_EQ(directions({{"to", "Israel Museum"}, {"mode", "transit"}}),
            "Israel Museum: the travel time is unknown, Maps gave none. Do not guess one. Maps was not opened.");
  inHebrew = true;
  EXPECT_EQ(directions({{"to", "Israel Museum"}, {"mode", "transit"}}),
            "Israel Museum: זמן הנסיעה לא ידוע, המפות לא החזירו אותו. אל תנחש. המפות לא נפתחו.");
}

}  // namespace
}  // namespace vimbry::places
