#include "platform/stores/map_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/location.h"
#include "platform/stores/privacy.h"
#include "platform/system/sim_dir.h"

namespace platform::mapkit {
namespace {

namespace fs = std::filesystem;

constexpr double EARTH_RADIUS = 6'371'000;  // metres, the mean radius
constexpr double GEOCODING_REACH = 150;     // metres

fs::path folder() { return sim_dir() / "maps"; }

// The map file, or an empty map when it is missing; a file that is not a JSON object is
// logged and read as an empty map.
base::Json map_file() {
  const fs::path file = folder() / "places.json";
  auto text = base::files::read(file);
  if (!text) return base::Json::object();
  auto json = base::try_parse_json(*text);
  if (!json || !json->is_object()) {
    base::log::failed("Reading " + file.string(), "not a JSON object, no places read");
    return base::Json::object();
  }
  return *json;
}

std::string text_at(const base::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<std::string> optional_text(const base::Json& object, const char* key) {
  std::string text = text_at(object, key);
  return text.empty() ? std::nullopt : std::optional(text);
}

// The scripted failure of a request ("search": {"error": "..."}), when there is one.
void fail_if_scripted(const base::Json& map, const char* request) {
  auto it = map.find(request);
  if (it == map.end() || !it->is_object()) return;
  if (auto error = optional_text(*it, "error")) throw Error(*error);
}

std::optional<Address> address_in(const base::Json& place, std::string_view locale) {
  auto addresses = place.find("address");
  if (addresses == place.end() || !addresses->is_object()) return std::nullopt;
  auto in = addresses->find(std::string(locale));
  if (in == addresses->end() || !in->is_object()) in = addresses->find("en");
  if (in == addresses->end() || !in->is_object()) return std::nullopt;
  return Address{text_at(*in, "full"), text_at(*in, "short")};
}

struct Place {
  const base::Json* json;
  MapItem item;
};

// The places with a position, each as a map item with its addresses in the locale.
std::vector<Place> places(const base::Json& map, std::string_view locale) {
  std::vector<Place> found;
  auto list = map.find("places");
  if (list == map.end() || !list->is_array()) return found;
  for (const auto& place : *list) {
    if (!place.is_object()) continue;
    auto lat = place.find("latitude");
    auto lon = place.find("longitude");
    if (lat == place.end() || lon == place.end() || !lat->is_number() || !lon->is_number()) continue;
    MapItem item;
    item.name = text_at(place, "name");
    item.pointOfInterestCategory = optional_text(place, "category");
    item.address = address_in(place, locale);
    item.phoneNumber = optional_text(place, "phone");
    item.url = optional_text(place, "url");
    item.location = {lat->get<double>(), lon->get<double>()};
    found.push_back({&place, std::move(item)});
  }
  return found;
}

bool inside(const Region& region, Coordinate c) {
  double north = distance_between(region.center, {c.latitude, region.center.longitude});
  double east = distance_between({c.latitude, region.center.longitude}, c);
  return north <= region.latitudinalMeters / 2 && east <= region.longitudinalMeters / 2;
}

bool answers(const Place& place, const std::string& query) {
  auto holds = [&](std::string_view text) { return base::text::casefold(text).find(query) != std::string::npos; };
  const MapItem& item = place.item;
  if (holds(item.name) || (item.pointOfInterestCategory && holds(*item.pointOfInterestCategory))) return true;
  if (auto addresses = place.json->find("address"); addresses != place.json->end() && addresses->is_object()) {
    for (const auto& [locale, address] : addresses->items()) {
      if (address.is_object() && (holds(text_at(address, "full")) || holds(text_at(address, "short")))) return true;
    }
  }
  if (auto queries = place.json->find("queries"); queries != place.json->end() && queries->is_array()) {
    for (const auto& q : *queries) {
      if (q.is_string() && base::text::casefold(q.get<std::string>()) == query) return true;
    }
  }
  return false;
}

std::string language_of_the_user() {
  return Calendar::current().locale().starts_with("he") ? "he" : "en";
}

// Each transport type's key in the map file's "eta", its directions mode in the Maps log, and
// the speed of an estimate not scripted.
struct Transport {
  const char* key;
  const char* mode;
  double metres_per_second;
};

Transport transport(TransportType type) {
  switch (type) {
    case TransportType::automobile: return {"automobile", "driving", 40'000.0 / 3600};
    case TransportType::walking: return {"walking", "walking", 5'000.0 / 3600};
    case TransportType::transit: return {"transit", "transit", 20'000.0 / 3600};
  }
  return {"", "", 1};
}

// One line of a log a test reads back; a log that cannot be written leaves the request as it was.
bool log_line(const char* name, const base::Json& line) {
  try {
    base::files::make_private_dir(folder());
    base::files::append(folder() / name, base::dump(line, {.ensure_ascii = false}) + "\n");
    return true;
  } catch (const std::exception& e) {
    base::log::failed(std::string("Writing maps/") + name, e);
    return false;
  }
}

void log_search(const LocalSearchRequest& request) {
  base::Json region = nullptr;
  if (request.region) {
    region = {{"latitude", request.region->center.latitude},
              {"longitude", request.region->center.longitude},
              {"metres", request.region->latitudinalMeters}};
  }
  log_line("searched.jsonl", {{"query", request.naturalLanguageQuery},
                              {"region", region},
                              {"pointsOfInterestOnly", request.resultTypes == ResultType::pointOfInterest}});
}

}  // namespace

Region MKCoordinateRegionMakeWithDistance(Coordinate center, double latitudinalMeters, double longitudinalMeters) {
  return Region{center, latitudinalMeters, longitudinalMeters};
}

double distance_between(Coordinate a, Coordinate b) {
  constexpr double rad = std::numbers::pi / 180;
  double dlat = (b.latitude - a.latitude) * rad;
  double dlon = (b.longitude - a.longitude) * rad;
  double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
             std::cos(a.latitude * rad) * std::cos(b.latitude * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * EARTH_RADIUS * std::asin(std::min(1.0, std::sqrt(h)));
}

std::vector<MapItem> local_search(const LocalSearchRequest& request) {
  log_search(request);
  const base::Json map = map_file();
  fail_if_scripted(map, "search");
  std::string query = base::text::casefold(base::text::strip(request.naturalLanguageQuery));
  std::vector<MapItem> found;
  if (query.empty()) throw Error("The operation couldn't be completed. (MKErrorDomain error 4.)");
  for (Place& place : places(map, language_of_the_user())) {
    if (request.resultTypes == ResultType::pointOfInterest && !place.item.pointOfInterestCategory) continue;
    if (request.region && !inside(*request.region, place.item.location)) continue;
    if (answers(place, query)) found.push_back(std::move(place.item));
  }
  return found;
}

std::vector<MapItem> reverse_geocode(Coordinate location, std::string_view preferredLocale) {
  const base::Json map = map_file();
  fail_if_scripted(map, "reverseGeocoding");
  std::optional<MapItem> nearest;
  double best = GEOCODING_REACH;
  for (Place& place : places(map, preferredLocale)) {
    double d = distance_between(location, place.item.location);
    if (d <= best) {
      best = d;
      nearest = std::move(place.item);
    }
  }
  if (!nearest) return {};
  return {*nearest};
}

ETA calculate_eta(std::optional<Coordinate> source, const MapItem& destination, TransportType transportType) {
  const base::Json map = map_file();
  if (auto eta = map.find("eta"); eta != map.end() && eta->is_object()) {
    auto scripted = eta->find(transport(transportType).key);
    if (scripted != eta->end() && scripted->is_object()) {
      if (auto error = optional_text(*scripted, "error")) throw Error(*error);
      auto seconds = scripted->find("expectedTravelTime");
      auto metres = scripted->find("distance");
      if (seconds != scripted->end() && metres != scripted->end() && seconds->is_number() && metres->is_number()) {
        return ETA{seconds->get<double>(), metres->get<double>()};
      }
    }
  }
  if (!source) {
    using privacy::Authorization;
    Authorization a = location::authorization_status();
    bool allowed = a == Authorization::authorizedAlways || a == Authorization::authorizedWhenInUse ||
                   a == Authorization::authorized;
    if (auto here = location::position(); here && allowed) source = Coordinate{here->latitude, here->longitude};
  }
  if (!source) throw Error("Directions Not Available");
  double metres = 1.3 * distance_between(*source, destination.location);
  return ETA{metres / transport(transportType).metres_per_second, metres};
}

bool open_in_maps(const MapItem& destination, std::optional<TransportType> directionsMode) {
  const base::Json map = map_file();
  if (auto open = map.find("openInMaps"); open != map.end() && open->is_object()) {
    auto fail = open->find("fail");
    if (fail != open->end() && fail->is_boolean() && fail->get<bool>()) return false;
  }
  base::Json line = base::Json::object();
  line["destination"] = {{"name", destination.name},
                         {"latitude", destination.location.latitude},
                         {"longitude", destination.location.longitude}};
  line["mode"] = directionsMode ? base::Json(transport(*directionsMode).mode) : base::Json(nullptr);
  return log_line("opened.jsonl", line);
}

}  // namespace platform::mapkit
