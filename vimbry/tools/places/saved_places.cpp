#include "vimbry/tools/places/saved_places.h"

#include "base/files.h"
#include "base/json.h"
#include "base/regex.h"
#include "vimbry/state.h"

namespace vimbry::places {

namespace {

constexpr std::string_view tripWords = R"re(how long|how far|\bget\b|route|traffic|כמה זמן|להגיע|מגיע|נסיעה|פקק)re";

bool holds(std::string_view pattern, std::string_view text) {
  return base::Regex(pattern, base::re::IGNORECASE).contains(text);
}

std::vector<std::string> rememberedFacts() {
  auto file = base::files::read(base::files::home() / ".kelbrin_memory" / "facts.json");
  if (!file) return {};
  auto json = base::try_parse_json(*file);
  if (!json || !json->is_array()) return {};
  std::vector<std::string> facts;
  for (const auto& fact : *json) {
    if (!fact.is_string()) return {};
    facts.push_back(fact.get<std::string>());
  }
  return facts;
}

std::optional<std::string> modeIn(std::string_view text) {
  for (const auto& row : tripModes) {
    if (holds(row.pattern, text)) return std::string(row.mode);
  }
  return std::nullopt;
}

const SavedPlace* placeIn(std::string_view text) {
  for (const auto& row : savedPlaces) {
    if (holds(row.words, text)) return &row;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> savedAddress(std::string_view addressPattern) {
  const base::Regex address("(?i)(?:" + std::string(addressPattern) +
                            R"re()(?: שלי)?(?: is|:| היא| הוא)?\s*(.+))re");
  for (const auto& fact : rememberedFacts()) {
    if (auto m = address.search(fact)) return m->group(1);
  }
  return std::nullopt;
}

std::optional<std::string> knownMode(std::optional<std::string_view> place) {
  std::string_view words = "$^";
  for (const auto& row : savedPlaces) {
    if (place && row.name == *place) words = row.words;
  }
  std::optional<std::string> chosen;
  for (const auto& fact : rememberedFacts()) {
    if (!modeIn(fact)) continue;
    if (holds(words, fact)) return modeIn(fact);
    if (!chosen) chosen = fact;
  }
  if (!chosen) return std::nullopt;
  return modeIn(*chosen);
}

std::optional<SavedTrip> savedTrip(std::string_view text, const std::vector<std::string>& earlier) {
  if (base::Regex(reminding).contains(text)) return std::nullopt;
  std::optional<std::string> mode = modeIn(text);
  if (const SavedPlace* place = placeIn(text)) {
    if (holds(tripWords, text) || mode) return SavedTrip{std::string(place->name), mode};
    return std::nullopt;
  }
  if (!mode) return std::nullopt;
  for (const auto& message : earlier) {
    const SavedPlace* place = placeIn(message);
    if (!place && modeIn(message)) continue;  // itself a follow-up of the same kind
    if (place && holds(tripWords, message)) return SavedTrip{std::string(place->name), mode};
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vimbry::places
