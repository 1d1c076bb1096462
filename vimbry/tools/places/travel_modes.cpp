#include "vimbry/tools/places/travel_modes.h"

#include "vimbry/tool_text.h"

namespace vimbry::places {

std::vector<std::string> travelChoiceLabels() {
  std::vector<std::string> labels;
  for (const TravelChoice& choice : travelChoices) labels.push_back(say(choice.english, choice.hebrew));
  return labels;
}

std::optional<std::string> travelChoiceMode(std::string_view answer) {
  for (const TravelChoice& choice : travelChoices) {
    if (say(choice.english, choice.hebrew) == answer) return std::string(choice.mode);
  }
  return std::nullopt;
}

}  // namespace vimbry::places
