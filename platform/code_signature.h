#pragma once
// The running program's own code signature, as the Security framework reads it.
//
// The simulated Mac signs its programs without entitlements, as the shipping builds are. A test
// may sign them with some through sim_dir()/entitlements.json, an object from the entitlement's
// key to its value:
//   {"com.apple.developer.private-cloud-compute": true}
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of an entitlement in the program's signature, as JSON text; nullopt when the
// signature does not carry it.
std::optional<std::string> own_entitlement(std::string_view key);

}  // namespace platform
