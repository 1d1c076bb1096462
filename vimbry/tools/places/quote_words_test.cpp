#include "vimbry/tools/places/quote_words.h"

#include <gtest/gtest.h>

#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;

struct QuoteCase {
  const char* name;
  const char* text;
  base::Json turn;  // the model's answer; null: the model must not be asked
  std::optional<std::string> symbol;
};

class QuoteAsked : public TestHome, public ::testing::WithParamInterface<QuoteCase> {
 protected:
  void TearDown() override {
    fm::setBackend(nullptr);
    TestHome::TearDown();
  }
};

TEST_P(QuoteAsked, AsksTheModelOnlyAboutPriceWords) {
  const QuoteCase& c = GetParam();
  base::Json turns = base::Json::array();
  if (!c.turn.is_null()) turns.push_back(c.turn);
  fm::setBackend(std::make_shared<fm::ScriptedBackend>(
      base::Json{{"record", (root / "requests.jsonl").string()}, {"turns", turns}}));
  EXPECT_EQ(quoteAsked(c.text), c.symbol);

  auto requests = recordedRequests(root);
  if (c.turn.is_null()) {
    EXPECT_TRUE(requests.empty()) << "the model was asked";
    return;
  }
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["model"], "default");
  EXPECT_TRUE(requests[0]["tools"].empty());
  EXPECT_TRUE(requests[0]["schemaInPrompt"]);
  EXPECT_EQ(requests[0]["prompt"], c.text);
  EXPECT_EQ(requests[0]["schema"]["properties"]["symbol"]["description"],
            "The stock, index, currency pair or cryptocurrency whose price the message asks about, as its "
            "ticker or English name, like Nordvale, AAPL, ^GSPC, USDILS=X, BTC-USD; empty when it asks no price");
  EXPECT_NE(requests[0].dump().find("Say which stock, index, currency or cryptocurrency's price the user's "
                                    "message asks about, if any."),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteAsked,
    ::testing::Values(
        QuoteCase{"NoPriceWords", "what's the weather", nullptr, std::nullopt},
        QuoteCase{"Trimmed", "how much is bitcoin worth?", {{"content", {{"symbol", " BTC-USD\n"}}}}, "BTC-USD"},
        QuoteCase{"WordInsideAWord", "is this accurate about Nordvale", {{"content", {{"symbol", "Nordvale"}}}},
                  "Nordvale"},
        QuoteCase{"TradingAtCapitals", "What is AAPL TRADING AT", {{"content", {{"symbol", "AAPL"}}}}, "AAPL"},
        QuoteCase{"EmptyAnswer", "what does it cost to park", {{"content", {{"symbol", "  "}}}}, std::nullopt},
        QuoteCase{"ModelRefuses", "price of gold", {{"error", "guardrailViolation"}}, std::nullopt},
        QuoteCase{"Hebrew", "כמה שווה הביטקוין?", {{"content", {{"symbol", "BTC-USD"}}}}, "BTC-USD"},
        QuoteCase{"HebrewRate", "מה שער הדולר", {{"content", {{"symbol", "USDILS=X"}}}}, "USDILS=X"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry::places
