#pragma once
// The tool getQuote: the price now of a stock, an index, a currency pair or a cryptocurrency
// and its change since the last close, from the finance service's chart; a company's name, or
// a ticker the chart does not know, is looked up through the service's symbol search first.
// A quote found also leaves its one-sentence answer in quoteSaid (quote_words.h).
#include <memory>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "vimbry/tools.h"

namespace vimbry::places {

// Whether the text is a ticker: Latin letters, digits and ^ . = - only, at least one of them.
bool isTicker(std::string_view symbol);

// The chart's metadata object for the ticker, or nothing when the answer is no JSON or lacks
// it. A failed request is thrown on.
std::optional<base::Json> quoteChart(std::string_view ticker);

std::shared_ptr<Tool> makeQuote();

}  // namespace vimbry::places
