#pragma once
// The base addresses of the web services the tools reach. The tools fix each request's path
// and query; the address in front is a key of vimbry's user defaults, so a user (or a test)
// can point a service elsewhere, and is the service's public address by default.
#include <string>
#include <string_view>

namespace vimbry::tools {

enum class Endpoint {
  openMeteoSearch,    // city search, path /v1/search
  openMeteoForecast,  // forecast, path /v1/forecast
  ipLocation,         // the whole JSON endpoint of the IP geolocation service
  nominatim,          // place search, path /search
  mapsLinks,          // the host of the map links written for the user
  tavily,             // web search API, path /search
  duckDuckGo,         // HTML results page, path /html/
  wikipedia,          // per language: "{lang}" stands for "he" or "en"; path /w/api.php
  commons,            // media archive API, path /w/api.php
  financeChart,       // path /v8/finance/chart/<ticker>
  financeSearch,      // path /v1/finance/search
  financeQuotePage,   // path /quote/<symbol>
};

// The user defaults key of the endpoint ("NominatimURL"...).
std::string_view endpointKey(Endpoint endpoint);

// The address with no "/" at its end: the user default when set, else the public one.
std::string endpoint(Endpoint endpoint);

// Wikipedia's address for a language code.
std::string wikipediaEndpoint(std::string_view language);

}  // namespace vimbry::tools
