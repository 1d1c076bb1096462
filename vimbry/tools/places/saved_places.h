#pragma once
// The user's saved home and work, as the remembered facts give them, and trip questions to
// them. The facts file belongs to the main program's memory: read afresh on every call, never
// written here; a file that is missing or is not a list of texts counts as no facts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimbry/state.h"

namespace vimbry::places {

struct SavedTrip {
  std::string place;                // a saved place's name: "work" or "home"
  std::optional<std::string> mode;  // driving, walking or transit
};

// Whether the text names the saved place (its words, case-insensitively, anywhere).
bool placeNamed(const SavedPlace& place, std::string_view text);

// Whether the typed words ask to add a reminder (the pattern `reminding`).
bool asksForReminder(std::string_view text);

// The address the remembered facts give after a saved place's address pattern; the oldest
// fact that has one wins.
std::optional<std::string> savedAddress(std::string_view addressPattern);

// The travel mode a remembered fact names for the saved place (or, when no fact about the
// place names one, the first fact that names any).
std::optional<std::string> knownMode(std::optional<std::string_view> place);

// The trip to a saved place the typed words ask about. Words that name only a travel mode
// ("and by bus?") take their place from the earlier messages, newest first.
std::optional<SavedTrip> savedTrip(std::string_view text, const std::vector<std::string>& earlier);

}  // namespace vimbry::places
