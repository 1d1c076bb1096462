#include "vimbry/tools/places/quote.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/tools/places/quote_words.h"
#include "vimbry/web.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

struct SymbolArguments {
  std::string symbol;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("symbol",
                                           "A ticker like AAPL, TEVA.TA, ^GSPC, BTC-USD, a currency pair like "
                                           "USDILS=X or EURUSD=X, or a company's name in English",
                                           fm::Schema::string())}));
  }
  static SymbolArguments from(const fm::GeneratedContent& content) { return {content.text("symbol")}; }
};

// Only letters and digits stay as they are, so "^GSPC" reaches the path as "%5EGSPC".
std::string pathEncoded(std::string_view symbol) { return base::url::percent_encoded(symbol, ""); }

std::string formatted(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Past any market's price or change, and short of what the price's buffer writes whole: a
// figure beyond it is bad data from the service.
constexpr double largestAmount = 1e15;

bool plausible(double amount) { return std::isfinite(amount) && std::fabs(amount) <= largestAmount; }

std::optional<double> number(const base::Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<double> amount(const base::Json& object, std::string_view key) {
  std::optional<double> value = number(object, key);
  if (value && !plausible(*value)) return std::nullopt;
  return value;
}

// "previousClose" when the member is there at all, else "chartPreviousClose"; a member that is
// no number, or none a market could quote, gives none.
std::optional<double> previousClose(const base::Json& meta) {
  if (meta.contains("previousClose")) return amount(meta, "previousClose");
  return amount(meta, "chartPreviousClose");
}

std::string change(double price, std::optional<double> previous) {
  if (!previous) return "";
  double percent = *previous > 0 ? (price - *previous) / *previous * 100 : 0;
  if (!plausible(percent)) return "";
  return " (" + formatted("%+.2f", percent) + "% " + say("since the last close", "מאז הסגירה הקודמת") + ")";
}

std::string asOf(const base::Json& meta) {
  std::optional<double> time = number(meta, "regularMarketTime");
  if (!time) return "";
  std::string written = platform::format_styles(*time, platform::DateStyle::medium, platform::DateStyle::short_style,
                                                inHebrew ? "he" : "en", platform::Calendar::current());
  return ", " + say("as of ", "נכון ל־") + written;
}

std::string reported(const base::Json& meta) {
  std::optional<double> price = amount(meta, "regularMarketPrice");
  if (!price) return say("No price found.", "לא נמצא מחיר.");
  std::string currency = text(meta, "currency");
  std::optional<double> previous = previousClose(meta);
  if (currency == "ILA") {
    // Tel Aviv quotes in agorot.
    *price /= 100;
    if (previous) *previous /= 100;
    currency = "ILS";
  }
  const std::string changed = change(*price, previous);
  const std::string time = asOf(meta);
  std::string name = text(meta, "longName");
  if (name.empty()) name = text(meta, "shortName");
  if (name.empty()) name = text(meta, "symbol");
  const std::string priceText = formatted(*price < 10 ? "%.4f" : "%.2f", *price) + " " + currency;

  quoteSaid.set(inHebrew ? "המחיר של " + name + ": " + priceText + changed + "."
                         : name + ": " + priceText + changed + ".");
  const std::string symbol = text(meta, "symbol");
  card({.title = name,
        .subtitle = joinedPresent({symbol, text(meta, "exchangeName"), base::text::strip_chars(changed, " ()"),
                                   time.empty() ? "" : time.substr(2)}),
        .highlight = priceText,
        .link = tools::endpoint(tools::Endpoint::financeQuotePage) + "/quote/" + pathEncoded(symbol),
        .buttons = {}});
  return name + " (" + symbol + ", " + text(meta, "exchangeName") + "): " + priceText + changed + time +
         shownAsCards();
}

// The first hit of the symbol search that is neither a future nor an option; a failed request
// is thrown on, an answer that is no JSON has no hits.
std::string searchedSymbol(const std::string& name) {
  auto answer = json(get(tools::endpoint(tools::Endpoint::financeSearch) + "/v1/finance/search",
                         {{"q", name}, {"quotesCount", "5"}, {"newsCount", "0"}}));
  if (!answer || !answer->is_object() || !answer->contains("quotes") || !(*answer)["quotes"].is_array()) return "";
  for (const auto& hit : (*answer)["quotes"]) {
    if (!hit.is_object()) continue;
    const std::string kind = text(hit, "quoteType");
    if (kind == "FUTURE" || kind == "OPTION") continue;
    return text(hit, "symbol");
  }
  return "";
}

class Quote final : public ToolOf<SymbolArguments> {
 public:
  std::string name() const override { return "getQuote"; }
  std::string description() const override {
    return "The price now of a stock, index, currency exchange rate or cryptocurrency, and its change since the "
           "last close";
  }
  using ToolOf<SymbolArguments>::call;
  std::string call(const SymbolArguments& arguments) override {
    doing("Checking the price…", "בודק את המחיר…");
    return told([&] {
      const std::string symbol = base::text::strip_chars(arguments.symbol, " \t");
      if (isTicker(symbol)) {
        try {
          if (auto meta = quoteChart(symbol)) return reported(*meta);
        } catch (const std::exception&) {
          // a ticker the chart does not know may still be a name the search knows
        }
      }
      const std::string found = searchedSymbol(symbol);
      if (found.empty()) return say("No stock or currency named " + symbol + ".", "לא נמצאה מניה או מטבע בשם " + symbol + ".");
      auto meta = quoteChart(found);
      if (!meta) return say("No price found.", "לא נמצא מחיר.");
      return reported(*meta);
    });
  }
};

}  // namespace

bool isTicker(std::string_view symbol) {
  static const base::Regex ticker(R"re([A-Za-z0-9^.=-]+)re");
  return ticker.fullmatch(symbol).has_value();
}

std::optional<base::Json> quoteChart(std::string_view ticker) {
  auto answer = json(get(tools::endpoint(tools::Endpoint::financeChart) + "/v8/finance/chart/" + pathEncoded(ticker),
                         {{"range", "1d"}, {"interval", "1d"}}));
  if (!answer || !answer->is_object()) return std::nullopt;
  auto chart = answer->find("chart");
  if (chart == answer->end() || !chart->is_object()) return std::nullopt;
  auto result = chart->find("result");
  if (result == chart->end() || !result->is_array() || result->empty() || !(*result)[0].is_object()) return std::nullopt;
  auto meta = (*result)[0].find("meta");
  if (meta == (*result)[0].end() || !meta->is_object()) return std::nullopt;
  return *meta;
}

std::shared_ptr<Tool> makeQuote() { return std::make_shared<Quote>(); }

}  // namespace vimbry::places
