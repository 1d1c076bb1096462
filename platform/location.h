#pragma once
// Core Location: the program's authorization (the privacy database, privacy.h) and the live
// location updates. The simulated Mac's position is sim_dir()/location.json,
// {"latitude": <degrees>, "longitude": <degrees>}; without it Location Services find nothing.
// The file may script what the live updates do once started, the seconds counted on the
// process clock:
//   "liveUpdate": {"after": <seconds>, "update": "location" | "denied" | "none"}
// "location" (the default) delivers the position after the delay, "denied" an update that
// reports the authorization denied, "none" nothing at all.
#include <optional>

#include "platform/privacy.h"

namespace platform::location {

struct Location {
  double latitude = 0;
  double longitude = 0;
};

// One live update: a location, or none with whether the authorization was denied (denied for
// the program or for every program, or restricted).
struct LiveUpdate {
  std::optional<Location> location;
  bool authorizationDenied = false;
};

privacy::Authorization authorization_status();

// The simulated Mac's position as location.json gives it, whatever the updates' script.
std::optional<Location> position();

// The next live update with the default configuration. Starting the updates asks the user when
// the authorization is not determined yet. Nothing when no update comes within the seconds
// (waited on the process clock).
std::optional<LiveUpdate> next_live_update(double seconds);

}  // namespace platform::location
