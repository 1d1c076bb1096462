#pragma once
// The ways to travel: the three answers the trip question offers, and the mode choice the
// directions tool takes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimbry::places {

// The values of the directions tool's mode choice, in order.
inline constexpr std::array<std::string_view, 3> directionsModes{"driving", "walking", "transit"};

struct TravelChoice {
  std::string_view english;
  std::string_view hebrew;
  std::string_view mode;
};

// The answers offered when the user has to say how they travel, in the order shown.
inline constexpr std::array<TravelChoice, 3> travelChoices{{
    {"By car", "ברכב", "driving"},
    {"Public transport", "תחבורה ציבורית", "transit"},
    {"On foot", "ברגל", "walking"},
}};

// The labels in the message's language (inHebrew), in table order.
std::vector<std::string> travelChoiceLabels();

// The mode whose label in the message's language is exactly the answer ("by car" is none).
std::optional<std::string> travelChoiceMode(std::string_view answer);

}  // namespace vimbry::places
