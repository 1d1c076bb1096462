#pragma once
// Result cards shown under the reply.
#include <string>

#include "base/json.h"
#include "vimbry/state.h"

namespace vimbry {

// Adds the card to cards unless its title is empty, 25 are already kept, the run is a single
// tool run (--tool), or an equal card is already there.
void card(Card card);

// The note that tells the model its cards are shown, or empty when there are none.
std::string shownAsCards();

base::Json toJson(const Card& card);

}  // namespace vimbry
