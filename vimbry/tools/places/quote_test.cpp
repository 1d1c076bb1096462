#include "vimbry/tools/places/quote.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "platform/system/user_defaults.h"
#include "testing/fixtures/time_zone.h"
#include "testing/fixtures/web_server.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/tools/places/quote_words.h"
#include "vimbry/tools/cards_note_text.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;

// 16 December 2026, 21:00 UTC: 23:00 in Jerusalem.
constexpr double closingTime = 1797454800;

base::Json appleMeta() {
  return {{"regularMarketPrice", 210.5}, {"currency", "USD"},     {"previousClose", 208.0},
          {"regularMarketTime", closingTime}, {"longName", "Apple Inc."}, {"shortName", "Apple"},
          {"symbol", "AAPL"},            {"exchangeName", "NasdaqGS"}};
}

std::string chartOf(const base::Json& meta) {
  return base::dump(base::Json{{"chart", {{"result", base::Json::array({{{"meta", meta}}})}, {"error", nullptr}}}});
}

class QuoteTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    reset();
    platform::UserDefaults defaults("vimbry");
    for (auto service : {tools::Endpoint::financeChart, tools::Endpoint::financeSearch,
                         tools::Endpoint::financeQuotePage}) {
      defaults.set(tools::endpointKey(service), web.url());
    }
  }
  void TearDown() override {
    reset();
    TestHome::TearDown();
  }
  static void reset() {
    inHebrew = false;
    fetched = false;
    cards.set({});
    quoteSaid.set("stale");
  }

  std::string quote(const std::string& symbol) {
    return makeQuote()->call(fm::GeneratedContent(base::Json{{"symbol", symbol}}));
  }
  void chart(const std::string& ticker, const base::Json& meta) {
    web.answer("/v8/finance/chart/" + ticker, {.body = chartOf(meta)});
  }
  void search(const base::Json& hits) {
    web.answer("/v1/finance/search", {.body = base::dump(base::Json{{"quotes", hits}, {"news", base::Json::array()}})});
  }
  // The paths asked for, as sent (still percent-encoded), without their queries.
  std::vector<std::string> pathsAsked() const {
    std::vector<std::string> paths;
    for (const auto& request : web.requests()) paths.push_back(request.target.substr(0, request.target.find('?')));
    return paths;
  }

  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
  ::testing::WebServer web;
};

struct RouteCase {
  const char* name;
  const char* symbol;
  std::vector<std::string> paths;
  const char* result;  // its start
};

class QuoteRoutes : public QuoteTest, public ::testing::WithParamInterface<RouteCase> {};

// A world where the chart knows AAPL, TEVA.TA, ^GSPC, USDILS=X and NVDH, and the search finds
// a future of Nordvale before its shares.
TEST_P(QuoteRoutes, TickersGoToTheChartAndNamesThroughTheSearch) {
  const RouteCase& c = GetParam();
  for (const char* ticker : {"AAPL", "TEVA.TA", "^GSPC", "USDILS=X", "NVDH"}) {
    base::Json meta = appleMeta();
    meta["symbol"] = ticker;
    meta["longName"] = std::string("Name of ") + ticker;
    chart(ticker, meta);
  }
  search(std::string(c.symbol).empty()
             ? base::Json::array()
             : base::Json::array({{{"symbol", "NVDH=F"}, {"quoteType", "FUTURE"}},
                                  {{"symbol", "NVDH260117C"}, {"quoteType", "OPTION"}},
                                  {{"symbol", "NVDH"}, {"quoteType", "EQUITY"}}}));
  std::string result = quote(c.symbol);
  EXPECT_EQ(result.rfind(c.result, 0), 0u) << result;
  EXPECT_EQ(pathsAsked(), c.paths);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteRoutes,
    ::testing::Values(
        RouteCase{"Ticker", "AAPL", {"/v8/finance/chart/AAPL"}, "Name of AAPL (AAPL, NasdaqGS): 210.50 USD"},
        RouteCase{"TelAvivTicker", " TEVA.TA\t", {"/v8/finance/chart/TEVA%2ETA"}, "Name of TEVA.TA (TEVA.TA,"},
        RouteCase{"Index", "^GSPC", {"/v8/finance/chart/%5EGSPC"}, "Name of ^GSPC (^GSPC,"},
        RouteCase{"CurrencyPair", "USDILS=X", {"/v8/finance/chart/USDILS%3DX"}, "Name of USDILS=X (USDILS=X,"},
        RouteCase{"OneWordNameTriesTheChartFirst",
                  "Nordvale",
                  {"/v8/finance/chart/Nordvale", "/v1/finance/search", "/v8/finance/chart/NVDH"},
                  "Name of NVDH (NVDH, NasdaqGS)"},
        RouteCase{"NameWithASpaceGoesToTheSearch",
                  "Nordvale Holdings",
                  {"/v1/finance/search", "/v8/finance/chart/NVDH"},
                  "Name of NVDH (NVDH,"},
        RouteCase{"NothingIsSearchedForAndNotFound", "", {"/v1/finance/search"}, "No stock or currency named ."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuoteTest, RequestsCarryTheirQueriesAndTheProductName) {
  search(base::Json::array({{{"symbol", "NVDH"}}}));
  chart("NVDH", appleMeta());
  quote("Nordvale Holdings");
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].param("q"), "Nordvale Holdings");
  EXPECT_EQ(requests[0].param("quotesCount"), "5");
  EXPECT_EQ(requests[0].param("newsCount"), "0");
  EXPECT_EQ(requests[1].param("range"), "1d");
  EXPECT_EQ(requests[1].param("interval"), "1d");
  for (const auto& request : requests) EXPECT_EQ(request.header("User-Agent"), "Orvessa");
  EXPECT_TRUE(fetched);
}

TEST_F(QuoteTest, FailuresAndEmptyAnswersLeaveTheSentenceAlone) {
  web.answer("/v1/finance/search", {.status = 500, .body = "down"});
  EXPECT_EQ(quote("Nordvale Holdings"), "Failed: HTTP 500");

  search(base::Json::array({{{"symbol", "NVDH"}}}));
  web.answer("/v8/finance/chart/NVDH", {.status = 502});
  EXPECT_EQ(quote("Nordvale Holdings"), "Failed: HTTP 502") << "no second search after the chart fails";

  web.answer("/v8/finance/chart/NVDH", {.body = R"({"chart": {"result": []}})"});
  EXPECT_EQ(quote("Nordvale Holdings"), "No price found.");

  base::Json priceless = appleMeta();
  priceless.erase("regularMarketPrice");
  chart("NVDH", priceless);
  EXPECT_EQ(quote("Nordvale Holdings"), "No price found.");

  web.answer("/v1/finance/search", {.body = "<html>busy</html>"});
  EXPECT_EQ(quote("Nordvale Holdings"), "No stock or currency named Nordvale Holdings.");
  search(base::Json::array({{{"symbol", ""}, {"quoteType", "EQUITY"}}}));
  EXPECT_EQ(quote("Nordvale Holdings"), "No stock or currency named Nordvale Holdings.");

  EXPECT_EQ(quoteSaid.get(), "stale");
  EXPECT_TRUE(cards.get().empty());
}

// A price past any market's, which the service can still send (JSON numbers have no bound), is
// bad data: no quote, no sentence, no card, rather than a number cut short.
TEST_F(QuoteTest, AnAbsurdPriceIsNoPrice) {
  for (const char* price : {"1e300", "-1e300", "1e16"}) {
    const std::string meta = R"({"chart": {"result": [{"meta": {"regularMarketPrice": )" + std::string(price) +
                             R"(, "currency": "USD", "symbol": "AAPL", "longName": "Apple Inc."}}]}})";
    web.answer("/v8/finance/chart/AAPL", {.body = meta});
    EXPECT_EQ(quote("AAPL"), "No price found.") << price;
  }
  EXPECT_EQ(quoteSaid.get(), "stale");
  EXPECT_TRUE(cards.get().empty());
}

struct ReportCase {
  const char* name;
  base::Json changes;  // members set on the Apple metadata; null values remove one
  const char* result;
  const char* said;
};

class QuoteReports : public QuoteTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(QuoteReports, PriceChangeAndTime) {
  const ReportCase& c = GetParam();
  base::Json meta = appleMeta();
  for (const auto& [key, value] : c.changes.items()) {
    if (value.is_null()) meta.erase(key);
    else meta[key] = value;
  }
  chart("AAPL", meta);
  cards.set({});
  EXPECT_EQ(quote("AAPL"), std::string(c.result) + vimbry::test::cardsNote);
  EXPECT_EQ(quoteSaid.get(), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteReports,
    ::testing::Values(
        ReportCase{"Plain", base::Json::object(),
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD (+1.20% since the last close), as of Dec 16, 2026, "
                   "11:00\u202fPM",
                   "Apple Inc.: 210.50 USD (+1.20% since the last close)."},
        ReportCase{"AgorotAreShekels", {{"currency", "ILA"}, {"regularMarketPrice", 2500}, {"previousClose", 2000},
                                         {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 25.00 ILS (+25.00% since the last close)",
                   "Apple Inc.: 25.00 ILS (+25.00% since the last close)."},
        ReportCase{"SmallAgorotPrice",
                   {{"currency", "ILA"}, {"regularMarketPrice", 950}, {"previousClose", nullptr},
                    {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 9.5000 ILS", "Apple Inc.: 9.5000 ILS."},
        ReportCase{"BelowTenHasFourDecimals",
                   {{"regularMarketPrice", 0.5}, {"previousClose", nullptr}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 0.5000 USD", "Apple Inc.: 0.5000 USD."},
        ReportCase{"TenHasTwo",
                   {{"regularMarketPrice", 10}, {"previousClose", nullptr}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 10.00 USD", "Apple Inc.: 10.00 USD."},
        ReportCase{"TheChartsCloseStandsIn",
                   {{"previousClose", nullptr}, {"chartPreviousClose", 199}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD (+5.78% since the last close)",
                   "Apple Inc.: 210.50 USD (+5.78% since the last close)."},
        ReportCase{"AFallIsSigned", {{"previousClose", 215}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD (-2.09% since the last close)",
                   "Apple Inc.: 210.50 USD (-2.09% since the last close)."},
        ReportCase{"NoCloseAboveZero", {{"previousClose", 0}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD (+0.00% since the last close)",
                   "Apple Inc.: 210.50 USD (+0.00% since the last close)."},
        ReportCase{"AnAbsurdCloseIsNone", {{"previousClose", 1e300}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD", "Apple Inc.: 210.50 USD."},
        ReportCase{"ACloseThatMakesAnAbsurdChangeIsNone", {{"previousClose", 1e-300}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD", "Apple Inc.: 210.50 USD."},
        ReportCase{"ALargePriceIsWrittenWhole",
                   {{"regularMarketPrice", 2.5e9}, {"previousClose", nullptr}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 2500000000.00 USD", "Apple Inc.: 2500000000.00 USD."},
        ReportCase{"ACloseThatIsNoNumberIsNone",
                   {{"previousClose", "208"}, {"chartPreviousClose", 200}, {"regularMarketTime", nullptr}},
                   "Apple Inc. (AAPL, NasdaqGS): 210.50 USD", "Apple Inc.: 210.50 USD."},
        ReportCase{"ShortNameThenSymbol",
                   {{"longName", ""}, {"shortName", nullptr}, {"exchangeName", nullptr}, {"previousClose", nullptr},
                    {"regularMarketTime", nullptr}},
                   "AAPL (AAPL, ): 210.50 USD", "AAPL: 210.50 USD."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuoteTest, TheCardShowsTheQuoteAndLinksItsPage) {
  base::Json meta = appleMeta();
  meta["symbol"] = "^GSPC";
  meta["longName"] = "S&P 500";
  meta["exchangeName"] = "SNP";
  chart("^GSPC", meta);
  quote("^GSPC");
  ASSERT_EQ(cards.get().size(), 1u);
  const Card shown = cards.get()[0];
  EXPECT_EQ(shown.title, "S&P 500");
  EXPECT_EQ(shown.subtitle, "^GSPC · SNP · +1.20% since the last close · as of Dec 16, 2026, 11:00\u202fPM");
  EXPECT_EQ(shown.highlight, "210.50 USD");
  EXPECT_EQ(shown.link, web.url("/quote/%5EGSPC"));
  EXPECT_TRUE(shown.buttons.empty());

  meta.erase("regularMarketTime");
  meta.erase("previousClose");
  chart("^GSPC", meta);
  cards.set({});
  quote("^GSPC");
  ASSERT_EQ(cards.get().size(), 1u);
  EXPECT_EQ(cards.get()[0].subtitle, "^GSPC · SNP");
}

TEST_F(QuoteTest, ARunByNameKeepsNoCardAndSaysNothingOfOne) {
  arguments({"--chat", "--tool", "--stream"});
  base::Json meta = appleMeta();
  meta.erase("regularMarketTime");
  chart("AAPL", meta);
  EXPECT_EQ(quote("AAPL"), "Apple Inc. (AAPL, NasdaqGS): 210.50 USD (+1.20% since the last close)");
  EXPECT_TRUE(cards.get().empty());
}

TEST_F(QuoteTest, InHebrew) {
  inHebrew = true;
  chart("AAPL", appleMeta());
  std::string result = quote("AAPL");
  EXPECT_EQ(result.substr(0, result.find('\n')),
            "Apple Inc. (AAPL, NasdaqGS): 210.50 USD (+1.20% מאז הסגירה הקודמת), נכון ל־16 בדצמ׳ 2026, 23:00");
  EXPECT_EQ(quoteSaid.get(), "המחיר של Apple Inc.: 210.50 USD (+1.20% מאז הסגירה הקודמת).");

  web.answer("/v8/finance/chart/AAPL", {.status = 404});
  search(base::Json::array());
  EXPECT_EQ(quote("AAPL"), "לא נמצאה מניה או מטבע בשם AAPL.");
}

}  // namespace
}  // namespace vimbry::places
