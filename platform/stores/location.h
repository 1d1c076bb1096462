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

#include "base/clock.h"

#include "platform/stores/privacy.h"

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

// CLLocationUpdate.liveUpdates with the default configuration: one run of updates, which the
// caller awaits one by one and may cancel from another thread. The first next() starts them,
// asking the user when the authorization is not determined yet; its scripted delay is waited on
// the process clock. The simulated Mac sends one update, then nothing more until cancelled.
class LiveUpdates {
 public:
  LiveUpdates();
  ~LiveUpdates();
  LiveUpdates(const LiveUpdates&) = delete;
  LiveUpdates& operator=(const LiveUpdates&) = delete;

  // The next update; nothing once the updates are cancelled.
  std::optional<LiveUpdate> next();
  // Stops the updates: a next() waiting now or later returns nothing at once.
  void cancel();

 private:
  base::Event cancelled_;
  bool started_ = false;
};

}  // namespace platform::location
