#pragma once
// Where the user is: a precise fix from Location Services, named by reverse geocoding, or else
// a rough position from an IP geolocation service. Nothing is kept between calls.
#include <optional>
#include <string>

namespace vimbry::places {

struct Whereabouts {
  double lat = 0;
  double lon = 0;
  std::string place;   // the address, or the city, region and country; may be empty
  bool rough = false;  // from the IP geolocation service
};

// How long a precise fix is awaited, in seconds on the process clock.
inline constexpr double fixTimeLimit = 5;

// The position, or nothing when none is found. Throws only when the IP geolocation fetch fails
// (with the fetch's error); that fetch marks the message as having read outside content.
std::optional<Whereabouts> whereabouts();

}  // namespace vimbry::places
