#include "platform/location.h"

#include "base/clock.h"
#include "base/json.h"
#include "platform/sim_dir.h"

namespace platform::location {
namespace {

std::optional<Location> fix() {
  const base::Json json = read_sim_object(sim_dir() / "location.json");
  auto lat = json.find("latitude");
  auto lon = json.find("longitude");
  if (lat == json.end() || lon == json.end() || !lat->is_number() || !lon->is_number()) {
    return std::nullopt;
  }
  return Location{lat->get<double>(), lon->get<double>()};
}

}  // namespace

privacy::Authorization authorization_status() {
  return privacy::status(privacy::Service::location);
}

std::optional<LiveUpdate> next_live_update(double seconds) {
  using privacy::Authorization;
  Authorization a = authorization_status();
  if (a == Authorization::notDetermined) {
    try {
      a = privacy::request(privacy::Service::location);
    } catch (const privacy::RequestError&) {
      a = Authorization::denied;
    }
  }
  if (a == Authorization::denied || a == Authorization::restricted) {
    return LiveUpdate{std::nullopt, true};
  }
  if (auto where = fix()) return LiveUpdate{where, false};
  base::clock().sleep(seconds);
  return std::nullopt;
}

}  // namespace platform::location
