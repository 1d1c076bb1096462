#include "vimbry/tools/places/saved_places.h"

#include <array>

#include "base/files.h"
#include "base/json.h"
#include "base/regex.h"
#include "vimbry/state.h"

namespace vimbry::places {

namespace {

base::Regex ignoringCase(std::string_view pattern) { return base::Regex(pattern, base::re::IGNORECASE); }

// Compiled once, on first use; the place and mode rows keep the order of their tables.
struct Patterns {
  base::Regex tripWords = ignoringCase(R"re(how long|how far|\bget\b|route|traffic|כמה זמן|להגיע|מגיע|נסיעה|פקק)re");
  base::Regex reminder{reminding};
  std::array<base::Regex, savedPlaces.size()> placeWords{ignoringCase(savedPlaces[0].words),
                                                         ignoringCase(savedPlaces[1].words)};
  std::array<base::Regex, tripModes.size()> modes{ignoringCase(tripModes[0].pattern), ignoringCase(tripModes[1].pattern),
                                                  ignoringCase(tripModes[2].pattern)};
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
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
  for (std::size_t i = 0; i < tripModes.size(); ++i) {
    if (patterns().modes[i].contains(text)) return std::string(tripModes[i].mode);
  }
  return std::nullopt;
}

const SavedPlace* placeIn(std::string_view text) {
  for (std::size_t i = 0; i < savedPlaces.size(); ++i) {
    if (patterns().placeWords[i].contains(text)) return &savedPlaces[i];
  }
  return nullptr;
}

}  // namespace

bool placeNamed(const SavedPlace& place, std::string_view text) {
  for (std::size_t i = 0; i < savedPlaces.size(); ++i) {
    if (savedPlaces[i].name == place.name) return patterns().placeWords[i].contains(text);
  }
  return false;
}

bool asksForReminder(std::string_view text) { return patterns().reminder.contains(text); }

std::optional<std::string> savedAddress(std::string_view addressPattern) {
  const base::Regex address("(?i)(?:" + std::string(addressPattern) +
                            R"re()(?: שלי)?(?: is|:| היא| הוא)?\s*(.+))re");
  for (const auto& fact : rememberedFacts()) {
    if (auto m = address.search(fact)) return m->group(1);
  }
  return std::nullopt;
}

std::optional<std::string> knownMode(std::optional<std::string_view> place) {
  // No saved place by that name: no fact is about it.
  const base::Regex* words = nullptr;
  for (std::size_t i = 0; i < savedPlaces.size(); ++i) {
    if (place && savedPlaces[i].name == *place) words = &patterns().placeWords[i];
  }
  std::optional<std::string> chosen;
  for (const auto& fact : rememberedFacts()) {
    if (!modeIn(fact)) continue;
    if (words && words->contains(fact)) return modeIn(fact);
    if (!chosen) chosen = fact;
  }
  if (!chosen) return std::nullopt;
  return modeIn(*chosen);
}

std::optional<SavedTrip> savedTrip(std::string_view text, const std::vector<std::string>& earlier) {
  if (patterns().reminder.contains(text)) return std::nullopt;
  std::optional<std::string> mode = modeIn(text);
  if (const SavedPlace* place = placeIn(text)) {
    if (patterns().tripWords.contains(text) || mode) return SavedTrip{std::string(place->name), mode};
    return std::nullopt;
  }
  if (!mode) return std::nullopt;
  for (const auto& message : earlier) {
    const SavedPlace* place = placeIn(message);
    if (!place && modeIn(message)) continue;  // itself a follow-up of the same kind
    if (place && patterns().tripWords.contains(message)) return SavedTrip{std::string(place->name), mode};
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vimbry::places
