#pragma once
// MapKit: local search, reverse geocoding, travel-time estimates and opening a place in Maps.
// The simulated Mac's map is sim_dir()/maps/places.json, read afresh by every request:
//   {
//     "places": [{"name": "Cafe Nimrod", "category": "MKPOICategoryCafe",
//                 "address": {"en": {"full": "...", "short": "..."}, "he": {...}},
//                 "phone": "+972 3-555-0100", "url": "https://nimrod.example/",
//                 "latitude": 32.08, "longitude": 34.78, "queries": ["coffee"]}, ...],
//     "search":            {"error": "<description>"},   every local search fails
//     "reverseGeocoding":  {"error": "<description>"},   every reverse geocoding fails
//     "eta": {"automobile" | "walking" | "transit":
//               {"expectedTravelTime": <seconds>, "distance": <metres>} | {"error": "..."}},
//     "openInMaps": {"fail": true}
//   }
// A place without a category is an address, not a point of interest. A place answers a
// search when the case-folded query is in its name, its category or one of its addresses, or
// is one of its queries, and it lies inside the search's region. An estimate not scripted is
// 1.3 times the great-circle distance, driven at 40 km/h, walked at 5, by transit at 20.
// Every local search appends {"query", "region": {"latitude", "longitude", "metres"} | null,
// "pointsOfInterestOnly"} as a JSON line to maps/searched.jsonl, and opening a place in Maps
// {"destination": {"name", "latitude", "longitude"}, "mode"} to maps/opened.jsonl.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mapkit {

// MKError's description reaches the caller.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Coordinate {
  double latitude = 0;
  double longitude = 0;
};

// A span of metres north to south and east to west, centred on a coordinate.
struct Region {
  Coordinate center;
  double latitudinalMeters = 0;
  double longitudinalMeters = 0;
};
Region MKCoordinateRegionMakeWithDistance(Coordinate center, double latitudinalMeters, double longitudinalMeters);

struct Address {
  std::string fullAddress;
  std::string shortAddress;
};

struct MapItem {
  std::string name;
  std::optional<std::string> pointOfInterestCategory;  // the raw value: "MKPOICategoryCafe"
  std::optional<Address> address;
  std::optional<std::string> phoneNumber;
  std::optional<std::string> url;
  Coordinate location;
};

enum class ResultType { addressAndPointOfInterest, pointOfInterest };

struct LocalSearchRequest {
  std::string naturalLanguageQuery;
  std::optional<Region> region = std::nullopt;
  ResultType resultTypes = ResultType::addressAndPointOfInterest;
};

// MKLocalSearch: the places answering the request, in the map's order; the addresses in the
// current locale's language. Throws Error when the search fails.
std::vector<MapItem> local_search(const LocalSearchRequest& request);

// MKReverseGeocodingRequest: the place nearest the coordinate within 150 m, its addresses in
// the preferred locale ("he", "en"; English when the place has none in it); empty when no
// place is that near. Throws Error when the request fails.
std::vector<MapItem> reverse_geocode(Coordinate location, std::string_view preferredLocale);

enum class TransportType { automobile, walking, transit };

struct ETA {
  double expectedTravelTime = 0;  // seconds
  double distance = 0;            // metres
};

// MKDirections.calculateETA for leaving now, from the source (else the current location, as
// Location Services know it) to the destination. Throws Error when no estimate can be made.
ETA calculate_eta(std::optional<Coordinate> source, const MapItem& destination, TransportType transportType);

// MKMapItem.openInMaps with the directions mode of its launch options (none to show the place
// alone): whether Maps opened.
bool open_in_maps(const MapItem& destination, std::optional<TransportType> directionsMode);

// The great-circle distance in metres.
double distance_between(Coordinate a, Coordinate b);

}  // namespace platform::mapkit
