#include "platform/stores/location.h"

#include <algorithm>
#include <string>

#include "base/clock.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/system/sim_dir.h"

namespace platform::location {
namespace {

std::optional<Location> fix(const base::Json& json) {
  auto lat = json.find("latitude");
  auto lon = json.find("longitude");
  if (lat == json.end() || lon == json.end() || !lat->is_number() || !lon->is_number()) {
    return std::nullopt;
  }
  return Location{lat->get<double>(), lon->get<double>()};
}

// What the started updates deliver, and after how long.
struct Script {
  double after = 0;
  std::string update = "location";
};

Script script_of(const base::Json& json) {
  Script script;
  auto live = json.find("liveUpdate");
  if (live == json.end() || !live->is_object()) return script;
  if (auto after = live->find("after"); after != live->end() && after->is_number()) {
    script.after = std::max(0.0, after->get<double>());
  }
  if (auto update = live->find("update"); update != live->end() && update->is_string()) {
    script.update = update->get<std::string>();
    if (script.update != "location" && script.update != "denied" && script.update != "none") {
      base::log::failed("Reading location.json", "unknown live update \"" + script.update + "\", none sent");
      script.update = "none";
    }
  }
  return script;
}

}  // namespace

std::optional<Location> position() { return fix(read_sim_object(sim_dir() / "location.json")); }

privacy::Authorization authorization_status() {
  return privacy::status(privacy::Service::location);
}

LiveUpdates::LiveUpdates() = default;

LiveUpdates::~LiveUpdates() { cancel(); }

void LiveUpdates::cancel() { cancelled_.set(); }

std::optional<LiveUpdate> LiveUpdates::next() {
  constexpr double UNTIL_CANCELLED = -1;
  if (started_) {
    cancelled_.wait(UNTIL_CANCELLED);
    return std::nullopt;
  }
  started_ = true;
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
  const base::Json json = read_sim_object(sim_dir() / "location.json");
  Script script = script_of(json);
  std::optional<Location> where = script.update == "location" ? fix(json) : std::nullopt;
  if (!where && script.update != "denied") {
    cancelled_.wait(UNTIL_CANCELLED);
    return std::nullopt;
  }
  if (cancelled_.wait(script.after)) return std::nullopt;
  if (where) return LiveUpdate{where, false};
  return LiveUpdate{std::nullopt, true};
}

}  // namespace platform::location
