#include "vimbry/tools/places/place_search.h"

#include <optional>

#include "base/decimal.h"
#include "base/text.h"
#include "base/url.h"
#include "platform/stores/map_kit.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/tools/places/whereabouts.h"
#include "vimbry/web.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;
namespace mapkit = platform::mapkit;

constexpr double userRegionMetres = 20'000;
constexpr double nearRegionMetres = 2'000;
constexpr std::size_t placesShown = 6;

struct PlaceArguments {
  std::string place;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("place", "The place, business or address", fm::Schema::string())}));
  }
  static PlaceArguments from(const fm::GeneratedContent& content) { return {content.text("place")}; }
};

// The characters a URL query keeps as they are, less "&", "=" and "+", which would end or
// change the query item.
std::string queryItemEncoded(std::string_view text) { return base::url::percent_encoded(text, "-._~!$'()*,;:@/?"); }

std::string coordinates(const mapkit::Coordinate& c) {
  return base::shortest_decimal(c.latitude) + "," + base::shortest_decimal(c.longitude);
}

std::string kind(const mapkit::MapItem& item) {
  return base::text::replace_all(item.pointOfInterestCategory.value_or(""), "MKPOICategory", "");
}

std::vector<mapkit::MapItem> searched(const mapkit::LocalSearchRequest& request) {
  try {
    return mapkit::local_search(request);
  } catch (const std::exception&) {
    return {};  // a failed search finds nothing
  }
}

mapkit::Region around(mapkit::Coordinate center, double metres) {
  return mapkit::MKCoordinateRegionMakeWithDistance(center, metres, metres);
}

// The user's region when the precise position is known, else none.
std::optional<mapkit::Region> userRegion() {
  try {
    auto here = whereabouts();
    if (here && !here->rough) return around({here->lat, here->lon}, userRegionMetres);
  } catch (const std::exception&) {
    // not reported: the search runs without a region
  }
  return std::nullopt;
}

// "X near Y": Y found first, then X as points of interest close to it; otherwise the request
// stands as it was.
mapkit::LocalSearchRequest mainRequest(const std::string& place) {
  mapkit::LocalSearchRequest request{.naturalLanguageQuery = place, .region = userRegion()};
  std::vector<std::string> parts = nearParts(place);
  if (parts.size() != 2) return request;
  auto anchors = searched({.naturalLanguageQuery = parts[1], .region = request.region});
  if (anchors.empty()) return request;
  return {.naturalLanguageQuery = parts[0],
          .region = around(anchors.front().location, nearRegionMetres),
          .resultTypes = mapkit::ResultType::pointOfInterest};
}

std::string listedPlaces(const std::vector<mapkit::MapItem>& items) {
  std::vector<std::string> lines;
  for (const auto& item : items) {
    const std::string address = item.address ? item.address->fullAddress : "";
    const std::string website = item.url.value_or("");
    const std::string link = mapLink(item.name, item.location.latitude, item.location.longitude);
    lines.push_back(joinedPresent({item.name, kind(item), address, item.phoneNumber.value_or(""), website, link,
                            coordinates(item.location)}));
    auto parsed = base::url::parse(website);
    card({.title = item.name,
          .subtitle = joinedPresent({kind(item), address}),
          .highlight = item.phoneNumber.value_or(""),
          .link = parsed && parsed->scheme == "https" ? website : link,
          .buttons = {say("Directions", "הוראות הגעה")}});
  }
  return base::text::join(lines, "\n") + shownAsCards();
}

// OpenStreetMap's search, when the map finds nothing: up to three lines, no cards. A failed
// fetch is thrown to the tool's caller.
std::string nominatim(const std::string& place) {
  const bool hebrewAnswer = inHebrew || hebrew(place);
  auto answer = json(get(tools::endpoint(tools::Endpoint::nominatim) + "/search",
                         {{"q", place}, {"format", "json"}, {"limit", "3"}, {"accept-language", hebrewAnswer ? "he" : "en"}}));
  if (!answer || !answer->is_array() || answer->empty()) return "Not found.";
  std::vector<std::string> lines;
  for (const auto& found : *answer) {
    if (!found.is_object()) return "Not found.";
    lines.push_back(text(found, "display_name") + " (" + text(found, "type") + "), " + text(found, "lat") + ", " +
                    text(found, "lon"));
  }
  return base::text::join(lines, "\n");
}

class PlaceSearch final : public ToolOf<PlaceArguments> {
 public:
  std::string name() const override { return "findPlace"; }
  std::string description() const override {
    return "Find places, businesses or an address on the map (\"sushi near Rothschild Boulevard\", \"cafes near "
           "me\"): each one's name, kind, address, phone, site, map link and coordinates";
  }
  using ToolOf<PlaceArguments>::call;
  std::string call(const PlaceArguments& arguments) override {
    doing("Looking on the map…", "מחפש במפה…");
    return told([&] {
      std::vector<mapkit::MapItem> items = searched(mainRequest(arguments.place));
      if (items.empty()) return nominatim(arguments.place);
      if (items.size() > placesShown) items.resize(placesShown);
      return listedPlaces(items);
    });
  }
};

}  // namespace

std::vector<std::string> nearParts(std::string_view place) {
  std::vector<std::string> parts;
  for (const auto& piece : base::text::split(place, " near ")) {
    for (auto& part : base::text::split(piece, " ליד ")) parts.push_back(std::move(part));
  }
  return parts;
}

std::string mapLink(std::string_view name, double latitude, double longitude) {
  return tools::endpoint(tools::Endpoint::mapsLinks) + "/?q=" + queryItemEncoded(name) + "&ll=" +
         coordinates({latitude, longitude});
}

std::shared_ptr<Tool> makePlaceSearch() { return std::make_shared<PlaceSearch>(); }

}  // namespace vimbry::places
