#include "vimbry/tools/places/travel_modes.h"

#include <gtest/gtest.h>

#include "vimbry/state.h"

namespace vimbry::places {
namespace {

TEST(TravelChoices, AnAnswerMustBeALabelOfTheMessagesLanguage) {
  inHebrew = false;
  EXPECT_EQ(travelChoiceLabels(), (std::vector<std::string>{"By car", "Public transport", "On foot"}));
  EXPECT_EQ(travelChoiceMode("By car"), "driving");
  EXPECT_EQ(travelChoiceMode("by car"), std::nullopt);
  EXPECT_EQ(travelChoiceMode("ברגל"), std::nullopt);
  inHebrew = true;
  EXPECT_EQ(travelChoiceLabels(), (std::vector<std::string>{"ברכב", "תחבורה ציבורית", "ברגל"}));
  EXPECT_EQ(travelChoiceMode("ברגל"), "walking");
  EXPECT_EQ(travelChoiceMode("Public transport"), std::nullopt);
  inHebrew = false;
}

}  // namespace
}  // namespace vimbry::places
