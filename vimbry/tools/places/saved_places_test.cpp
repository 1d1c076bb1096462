#include "vimbry/tools/places/saved_places.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

constexpr std::string_view workAddress = savedPlaces[0].address;
constexpr std::string_view homeAddress = savedPlaces[1].address;

class SavedPlaces : public TestHome {
 protected:
  void remember(const std::string& facts) {
    std::filesystem::create_directories(root / ".kelbrin_memory");
    base::files::write_atomic(root / ".kelbrin_memory" / "facts.json", facts);
  }
  void remember(const std::vector<std::string>& facts) { remember(base::dump(base::Json(facts))); }
};

struct SavedAddressCase {
  const char* name;
  std::vector<std::string> facts;
  std::string_view pattern;
  std::optional<std::string> address;
};

class SavedAddress : public SavedPlaces, public ::testing::WithParamInterface<SavedAddressCase> {};

TEST_P(SavedAddress, TakesTheOldestFactThatGivesOne) {
  remember(GetParam().facts);
  EXPECT_EQ(savedAddress(GetParam().pattern), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SavedAddress,
    ::testing::Values(
        SavedAddressCase{"Colon", {"Home address: 12 Herzl St, Haifa"}, homeAddress, "12 Herzl St, Haifa"},
        SavedAddressCase{"Is", {"My home address is 5 Main St"}, homeAddress, "5 Main St"},
        SavedAddressCase{"HebrewMineIs", {"כתובת הבית שלי היא רחוב הרצל 5"}, homeAddress, "רחוב הרצל 5"},
        SavedAddressCase{"HebrewWorkWithArticle", {"כתובת העבודה: דרך מנחם בגין 7"}, workAddress, "דרך מנחם בגין 7"},
        SavedAddressCase{"OfficeCapitals", {"Likes tea", "OFFICE ADDRESS is 3 Rothschild Blvd"}, workAddress,
                    "3 Rothschild Blvd"},
        SavedAddressCase{"OlderWins", {"home address: 1 Old Rd", "home address: 2 New Rd"}, homeAddress, "1 Old Rd"},
        SavedAddressCase{"EndsAtTheLineBreak", {"Home address: 12 Herzl St\nsecond floor"}, homeAddress, "12 Herzl St"},
        SavedAddressCase{"OtherPlaceOnly", {"Home address: 12 Herzl St"}, workAddress, std::nullopt},
        SavedAddressCase{"NoFacts", {}, homeAddress, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedPlaces, AFileThatIsNoListOfTextsIsNoFacts) {
  EXPECT_EQ(savedAddress(homeAddress), std::nullopt) << "missing file";
  for (const char* file : {"not json", R"({"facts": ["Home address: 1 A St"]})", R"(["Home address: 1 A St", 7])"}) {
    remember(std::string(file));
    EXPECT_EQ(savedAddress(homeAddress), std::nullopt) << file;
    EXPECT_EQ(knownMode("home"), std::nullopt) << file;
  }
}

TEST_F(SavedPlaces, TheModeComesFromAFactAboutThePlaceElseTheFirstModeFact) {
  remember(std::vector<std::string>{"Likes jazz", "Goes to work by bus", "Walks home"});
  EXPECT_EQ(knownMode("work"), "transit");
  EXPECT_EQ(knownMode("home"), "walking");
  EXPECT_EQ(knownMode(std::nullopt), "transit");
  EXPECT_EQ(knownMode("gym"), "transit");

  remember(std::vector<std::string>{"I drive to work but walk back home"});
  EXPECT_EQ(knownMode("work"), "walking") << "walking stands before driving";

  remember(std::vector<std::string>{"נוסע לעבודה ברכבת"});
  EXPECT_EQ(knownMode("work"), "transit");

  remember(std::vector<std::string>{"Home address: 12 Herzl St"});
  EXPECT_EQ(knownMode("home"), std::nullopt);
}

struct TripCase {
  const char* name;
  const char* text;
  std::vector<std::string> earlier;  // newest first
  std::optional<std::string> place;
  std::optional<std::string> mode;
};

class SavedTripAsked : public ::testing::TestWithParam<TripCase> {};

TEST_P(SavedTripAsked, FindsThePlaceAndTheMode) {
  const TripCase& c = GetParam();
  std::optional<SavedTrip> trip = savedTrip(c.text, c.earlier);
  ASSERT_EQ(trip.has_value(), c.place.has_value());
  if (!trip) return;
  EXPECT_EQ(trip->place, *c.place);
  EXPECT_EQ(trip->mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SavedTripAsked,
    ::testing::Values(
        TripCase{"HowLong", "how long to get home?", {}, "home", std::nullopt},
        TripCase{"ModeStandsInForTripWords", "walk home", {}, "home", "walking"},
        TripCase{"NoTripWords", "I'm home", {}, std::nullopt, std::nullopt},
        TripCase{"ReminderIsNoTrip", "remind me when I get home", {}, std::nullopt, std::nullopt},
        TripCase{"WorkDecidesFirst", "how long from home to work?", {}, "work", std::nullopt},
        TripCase{"WorkDecidesWithoutTripWords", "from home to work", {}, std::nullopt, std::nullopt},
        TripCase{"FirstModeRowWins", "should I walk or drive to the office?", {}, "work", "walking"},
        TripCase{"FollowUpMode", "and by bus?", {"how long to work?"}, "work", "transit"},
        TripCase{"FollowUpSkipsFollowUps", "and walking?", {"by bus?", "how long to work?"}, "work", "walking"},
        TripCase{"FollowUpAfterAnotherQuestion", "by bus?", {"what's the weather?"}, std::nullopt, std::nullopt},
        TripCase{"FollowUpWithNothingBefore", "by car?", {"by bus?"}, std::nullopt, std::nullopt},
        TripCase{"HebrewHowLong", "כמה זמן לעבודה?", {}, "work", std::nullopt},
        TripCase{"HebrewOnFoot", "הביתה ברגל", {}, "home", "walking"},
        TripCase{"HebrewOneWordHome", "בית", {}, std::nullopt, std::nullopt},
        TripCase{"HebrewReminder", "תזכיר לי כשאני מגיע הביתה", {}, std::nullopt, std::nullopt},
        TripCase{"HebrewFollowUp", "ובאוטובוס?", {"כמה זמן להגיע הביתה?"}, "home", "transit"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry::places
