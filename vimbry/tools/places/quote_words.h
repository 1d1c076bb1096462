#pragma once
// What price a message asks for, and the one-sentence answer the quote tool leaves for the
// price check before the model.
#include <optional>
#include <string>
#include <string_view>

#include "vimbry/state.h"

namespace vimbry::places {

// The ticker or English name of what the text asks the price of, as the on-device model reads
// it; nothing without a price word (the model is then not asked) and on any model error.
std::optional<std::string> quoteAsked(std::string_view text);

// The sentence of the last price found, empty at start; only a quote that found a price
// writes it, and the price check empties it before each look-up.
extern Shared<std::string> quoteSaid;

}  // namespace vimbry::places
