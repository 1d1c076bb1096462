#pragma once
// The world the place tools' tests stand in: a temporary HOME with remembered facts, the
// simulated Mac's position, privacy answers and map, and a loopback server standing in for the
// IP geolocation service and OpenStreetMap's search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/model/foundation_models.h"
#include "platform/system/user_defaults.h"
#include "testing/fixtures/web_server.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"
#include "vimbry/tools.h"
#include "vimbry/tools/endpoints.h"

namespace vimbry::places {

// Tel Aviv: a café with a site, a bar with a plain http one, a street address, and a museum
// far off in Jerusalem.
inline constexpr const char* placesMap = R"({"places": [
  {"name": "Cafe Nimrod", "category": "MKPOICategoryCafe",
   "address": {"en": {"full": "12 Rothschild Blvd, Tel Aviv"}, "he": {"full": "שדרות רוטשילד 12, תל אביב"}},
   "phone": "+972 3-555-0100", "url": "https://nimrod.example/", "latitude": 32.0636, "longitude": 34.774},
  {"name": "Bar Dizengoff", "category": "MKPOICategoryNightlife",
   "address": {"en": {"full": "50 Dizengoff St, Tel Aviv"}}, "url": "http://bar.example/",
   "latitude": 32.0738, "longitude": 34.7745},
  {"name": "Herzl Tower", "address": {"en": {"full": "12 Herzl St, Tel Aviv"}}, "latitude": 32.0645, "longitude": 34.771},
  {"name": "Israel Museum", "category": "MKPOICategoryMuseum",
   "address": {"en": {"full": "Derech Ruppin 11, Jerusalem"}}, "latitude": 31.7724, "longitude": 35.2042}
]})";

class PlacesTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    inHebrew = false;
    cards.set({});
    userMessage.set("");
    web.answer("/json", {.body = R"({"loc": "32.08,34.78", "city": "Tel Aviv", "region": "", "country": "IL"})"});
    platform::UserDefaults defaults("vimbry");
    defaults.set(tools::endpointKey(tools::Endpoint::ipLocation), web.url("/json"));
    defaults.set(tools::endpointKey(tools::Endpoint::nominatim), web.url());
    allowLocation("authorizedWhenInUse");
    at(R"({"latitude": 32.0636, "longitude": 34.774})");
    map(placesMap);
  }
  void TearDown() override {
    inHebrew = false;
    cards.set({});
    userMessage.set("");
    TestHome::TearDown();
  }

  void allowLocation(const std::string& status) {
    base::files::write_atomic(root / "sim" / "privacy.json", R"({"status": {"location": ")" + status + R"("}})");
  }
  void at(const std::string& locationJson) { base::files::write_atomic(root / "sim" / "location.json", locationJson); }
  void map(const std::string& placesJson) {
    std::filesystem::create_directories(root / "sim" / "maps");
    base::files::write_atomic(root / "sim" / "maps" / "places.json", placesJson);
  }
  // Adds a key to the map file ("eta", "search", "openInMaps", "reverseGeocoding").
  void script(const std::string& key, const std::string& json) {
    base::Json file = base::parse_json(base::files::read(root / "sim" / "maps" / "places.json").value_or("{}"));
    file[key] = base::parse_json(json);
    map(base::dump(file));
  }
  void remember(const std::vector<std::string>& facts) {
    std::filesystem::create_directories(root / ".kelbrin_memory");
    base::files::write_atomic(root / ".kelbrin_memory" / "facts.json", base::dump(base::Json(facts)));
  }

  // The map's log lines: "searched.jsonl" or "opened.jsonl".
  std::vector<base::Json> logged(const std::string& log) const {
    std::vector<base::Json> lines;
    for (const auto& line : base::text::split(base::files::read(root / "sim" / "maps" / log).value_or(""), "\n")) {
      if (!line.empty()) lines.push_back(base::parse_json(line));
    }
    return lines;
  }
  std::vector<std::string> queriesSearched() const {
    std::vector<std::string> queries;
    for (const auto& line : logged("searched.jsonl")) queries.push_back(line["query"]);
    return queries;
  }

  static std::string called(Tool& tool, const base::Json& arguments) {
    return tool.call(platform::fm::GeneratedContent(arguments));
  }

  ::testing::WebServer web;
};

}  // namespace vimbry::places
