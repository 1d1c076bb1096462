#include "vimbry/tools/places/quote_words.h"

#include "base/regex.h"
#include "base/text.h"
#include "platform/model/foundation_models.h"
#include "vimbry/model.h"

namespace vimbry::places {

namespace fm = platform::fm;

Shared<std::string> quoteSaid;

namespace {

constexpr std::string_view priceWords =
    R"re(price|cost|worth|trad(e|es|ing) at|quote|rate|how much|value|כמה|מחיר|שער|שווה|עולה|נסחר|ערך)re";

fm::GenerationSchema assetSchema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Asset",
      {fm::Schema::property("symbol",
                            "The stock, index, currency pair or cryptocurrency whose price the message asks "
                            "about, as its ticker or English name, like Nordvale, AAPL, ^GSPC, USDILS=X, "
                            "BTC-USD; empty when it asks no price",
                            fm::Schema::string())}));
}

}  // namespace

std::optional<std::string> quoteAsked(std::string_view text) {
  static const base::Regex asksPrice(priceWords, base::re::IGNORECASE);
  if (!asksPrice.contains(text)) return std::nullopt;
  try {
    fm::GeneratedContent asset = readInto(
        assetSchema(), "Say which stock, index, currency or cryptocurrency's price the user's message asks about, if any.",
        text);
    std::string symbol = base::text::strip(asset.text("symbol"));
    if (symbol.empty()) return std::nullopt;
    return symbol;
  } catch (...) {
    // Whatever goes wrong with the model, the message simply goes on without a price.
    return std::nullopt;
  }
}

}  // namespace vimbry::places
