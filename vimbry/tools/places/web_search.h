#pragma once
// The tools searchWeb and readWikipedia: a web search handed to the model as up to five short
// result blocks, and the opening of the best Wikipedia article with its picture.
#include <atomic>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vimbry/tools.h"

namespace vimbry::places {

// The user agent of a desktop browser, for pages that answer other clients differently.
inline constexpr std::string_view browserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 "
    "Safari/605.1.15";

// The time limit of a Tavily search in seconds: 15; tests shorten it to meet a slow server.
extern std::atomic<double> tavilyTimeLimit;

// The few entities pages write most, decoded in a fixed order with "&amp;" last, so an escaped
// entity ("&amp;nbsp;") ends as that entity's text and is not decoded twice. No other entity is.
std::string entitiesDecoded(std::string_view text);

// The first page of a MediaWiki search's answer (the first value of query.pages) when the
// answer has one and it is an object; null otherwise.
const base::Json* firstQueryPage(const std::optional<base::Json>& answer);

struct SearchWeb {
  // Tavily when TAVILY_API_KEY holds a key, DuckDuckGo otherwise or when Tavily fails; never
  // throws.
  static std::string call(const std::string& query);
  // One Tavily search; throws on any failure of the request.
  static std::string tavily(const std::string& query, const std::string& key);
  // One search on DuckDuckGo's HTML results page; throws on a failed fetch.
  static std::string duckDuckGo(const std::string& query);
  // The first results of such a page (valid UTF-8) as blocks, or "No results.".
  static std::string results(std::string_view page);
  // The first group of the pattern's first match, "." matching line breaks too; "" when none.
  static std::string matched(std::string_view pattern, std::string_view text);
  // Tags removed, entitiesDecoded, trimmed.
  static std::string plain(std::string_view html);
};

std::shared_ptr<Tool> makeSearchWeb();
std::shared_ptr<Tool> makeWikipedia();

}  // namespace vimbry::places
