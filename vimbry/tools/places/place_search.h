#pragma once
// The tool findPlace: places, businesses or an address on the map, each as a line for the
// model and a card for the user; "X near Y" looks for X close to Y. When the map finds nothing,
// OpenStreetMap's search answers, without cards.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vimbry/tools.h"

namespace vimbry::places {

// The text split at every " near ", each piece then at every " ליד ", exactly as written.
std::vector<std::string> nearParts(std::string_view place);

// The map link of a place: the name encoded so that it reads back whole from the query, even
// with "&", "=" or "+" in it.
std::string mapLink(std::string_view name, double latitude, double longitude);

std::shared_ptr<Tool> makePlaceSearch();

}  // namespace vimbry::places
