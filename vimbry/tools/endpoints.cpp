#include "vimbry/tools/endpoints.h"

#include <array>

#include "base/text.h"
#include "platform/system/user_defaults.h"

namespace vimbry::tools {
namespace {

struct Service {
  Endpoint endpoint;
  std::string_view key;
  std::string_view address;
};

constexpr std::array<Service, 12> SERVICES{{
    {Endpoint::openMeteoSearch, "OpenMeteoSearchURL", "https://geocoding-api.open-meteo.com"},
    {Endpoint::openMeteoForecast, "OpenMeteoForecastURL", "https://api.open-meteo.com"},
    {Endpoint::ipLocation, "IPLocationURL", "https://ipinfo.io/json"},
    {Endpoint::nominatim, "NominatimURL", "https://nominatim.openstreetmap.org"},
    {Endpoint::mapsLinks, "MapsLinkURL", "https://maps.apple.com"},
    {Endpoint::tavily, "TavilyURL", "https://api.tavily.com"},
    {Endpoint::duckDuckGo, "DuckDuckGoURL", "https://html.duckduckgo.com"},
    {Endpoint::wikipedia, "WikipediaURL", "https://{lang}.wikipedia.org"},
    {Endpoint::commons, "CommonsURL", "https://commons.wikimedia.org"},
    {Endpoint::financeChart, "FinanceChartURL", "https://query1.finance.yahoo.com"},
    {Endpoint::financeSearch, "FinanceSearchURL", "https://query2.finance.yahoo.com"},
    {Endpoint::financeQuotePage, "FinanceQuoteURL", "https://finance.yahoo.com"},
}};

const Service& service(Endpoint endpoint) { return SERVICES[static_cast<std::size_t>(endpoint)]; }

}  // namespace

std::string_view endpointKey(Endpoint endpoint) { return service(endpoint).key; }

std::string endpoint(Endpoint endpoint) {
  const Service& s = service(endpoint);
  std::string address = platform::UserDefaults("vimbry").string(s.key).value_or(std::string(s.address));
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string wikipediaEndpoint(std::string_view language) {
  return base::text::replace_all(endpoint(Endpoint::wikipedia), "{lang}", language);
}

}  // namespace vimbry::tools
