#pragma once
// The web tools' world: every service they reach (the search API, the results page, both
// Wikipedias, the media archive, the weather service) is a path of the places' loopback server.
#include <stdlib.h>

#include "platform/system/user_defaults.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/tools/places/test_places.h"
#include "vimbry/tools/places/web_search.h"
#include "vimbry/web.h"

namespace vimbry::places {

class WebToolsTest : public PlacesTest {
 protected:
  void SetUp() override {
    PlacesTest::SetUp();
    pictures.set({});
    fetched = false;
    unsetenv("TAVILY_API_KEY");
    platform::UserDefaults defaults("vimbry");
    defaults.set(tools::endpointKey(tools::Endpoint::tavily), web.url("/tavily"));
    defaults.set(tools::endpointKey(tools::Endpoint::duckDuckGo), web.url("/ddg"));
    defaults.set(tools::endpointKey(tools::Endpoint::wikipedia), web.url("/wiki-{lang}"));
    defaults.set(tools::endpointKey(tools::Endpoint::commons), web.url("/commons"));
    defaults.set(tools::endpointKey(tools::Endpoint::openMeteoSearch), web.url("/geo"));
    defaults.set(tools::endpointKey(tools::Endpoint::openMeteoForecast), web.url("/meteo"));
  }
  void TearDown() override {
    unsetenv("TAVILY_API_KEY");
    tavilyTimeLimit = 15;
    pictures.set({});
    fetched = false;
    PlacesTest::TearDown();
  }

  // The requests that reached one path of the server.
  std::vector<::testing::WebRequest> requestsTo(const std::string& path) const {
    std::vector<::testing::WebRequest> matching;
    for (auto& request : web.requests()) {
      if (request.path == path) matching.push_back(request);
    }
    return matching;
  }
};

}  // namespace vimbry::places
