#include "vimbry/permissions.h"

#include <exception>

#include "base/clock.h"
#include "platform/model/foundation_models.h"
#include "platform/stores/location.h"
#include "platform/stores/privacy.h"
#include "vimbry/output.h"
#include "vimbry/programs.h"

namespace vimbry {

namespace privacy = platform::privacy;
using privacy::Authorization;

namespace {

constexpr std::string_view ALLOWED = "allowed";
constexpr std::string_view DENIED = "denied";
constexpr std::string_view NOT_ASKED = "not asked";

// One state from a status: "not asked" while undetermined, "allowed" for the statuses that
// grant what the tools need, "denied" for every other.
std::string_view state(Authorization status, std::initializer_list<Authorization> allowed) {
  if (status == Authorization::notDetermined) return NOT_ASKED;
  for (Authorization a : allowed) {
    if (status == a) return ALLOWED;
  }
  return DENIED;
}

std::string_view automationState(std::string_view bundleId) {
  int answer = privacy::determine_permission_to_automate(bundleId, false);
  if (answer == privacy::noErr) return ALLOWED;
  if (answer == privacy::errAEEventNotPermitted) return DENIED;
  return NOT_ASKED;
}

std::string modelState() {
  try {
    auto availability = platform::fm::SystemLanguageModel::defaultModel().availability();
    if (availability.isAvailable()) return std::string(ALLOWED);
    return availability.description();
  } catch (const std::exception& e) {
    return e.what();  // a model stand-in that cannot be read names its own fault
  }
}

// Opens the application in the background first, since Apple Events cannot ask about an
// application that is not running, and gives it time to come up.
bool askToAutomate(std::string_view bundleId) {
  run("/usr/bin/open", {"-g", "-b", std::string(bundleId)});
  base::clock().sleep(2);
  return privacy::determine_permission_to_automate(bundleId, true) == privacy::noErr;
}

bool request(std::string_view name, const FindWhereabouts& whereabouts) {
  if (name == "Calendar") return privacy::request_full_access_to_events();
  if (name == "Reminders") return privacy::request_full_access_to_reminders();
  if (name == "Contacts") return privacy::request_contacts_access();
  if (name == "Microphone") return privacy::request_audio_access();
  if (name == "Speech Recognition") {
    return privacy::request_speech_authorization() == Authorization::authorized;
  }
  if (name == "Photos") {
    Authorization a = privacy::request_photos_authorization();
    return a == Authorization::authorized || a == Authorization::limited;
  }
  if (name == "Location") {
    auto where = whereabouts();
    return where && !where->rough;
  }
  if (name == "Notes") return askToAutomate("com.apple.Notes");
  if (name == "Mail") return askToAutomate("com.apple.mail");
  return false;
}

}  // namespace

base::Json permissionStates() {
  using privacy::Service;
  base::Json states = base::Json::object();
  states["Calendar"] = state(privacy::status(Service::events), {Authorization::fullAccess});
  states["Reminders"] = state(privacy::status(Service::reminders), {Authorization::fullAccess});
  states["Contacts"] = state(privacy::status(Service::contacts), {Authorization::authorized});
  states["Microphone"] = state(privacy::status(Service::microphone), {Authorization::authorized});
  states["Speech Recognition"] =
      state(privacy::status(Service::speech), {Authorization::authorized});
  states["Location"] =
      state(platform::location::authorization_status(), {Authorization::authorizedAlways});
  states["Photos"] =
      state(privacy::status(Service::photos), {Authorization::authorized, Authorization::limited});
  states["Notes"] = automationState("com.apple.Notes");
  states["Mail"] = automationState("com.apple.mail");
  states["Apple Intelligence"] = modelState();
  return states;
}

void writePermissions() { writeOut(serialized(permissionStates())); }

bool askFor(std::string_view name, const FindWhereabouts& whereabouts) {
  try {
    return request(name, whereabouts);
  } catch (const std::exception&) {
    return false;  // a request that fails counts as refused
  }
}

void writeAsk(const std::string& name, const FindWhereabouts& whereabouts) {
  writeOut(std::string(askFor(name, whereabouts) ? ALLOWED : DENIED) + "\n");
}

}  // namespace vimbry
