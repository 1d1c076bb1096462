#pragma once
// Code signatures, as the Security framework and `codesign` read them: the running program's
// own, and an application bundle's.
//
// The simulated Mac signs its programs without entitlements, as the shipping builds are. A test
// may sign them with some through sim_dir()/entitlements.json, an object from the entitlement's
// key to its value:
//   {"com.apple.developer.private-cloud-compute": true}
//
// A bundle's signature lives inside the bundle, as a real one does, so a copy carries it and an
// edit of the bundle can break it: the simulated Mac keeps it as the record
// <bundle>/Contents/_CodeSignature/signature.json,
//   {"valid": true, "team": "ABCDE12345", "ad_hoc": false, "identifier": "com.kelbrin"}
// A bundle without the record is not signed at all.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of an entitlement in the program's signature, as JSON text; nullopt when the
// signature does not carry it.
std::optional<std::string> own_entitlement(std::string_view key);

struct BundleSignature {
  bool valid = true;       // false: the bundle changed after it was signed
  std::string team;        // the signing team's identifier; empty for none
  bool ad_hoc = false;     // signed without an identity (a local build)
  std::string identifier = "com.kelbrin";
};

// The signature record of the bundle at a path of this machine; none when it is not signed.
std::optional<BundleSignature> bundle_signature(const std::filesystem::path& bundle);

namespace sim {

// Signs the bundle at a path of this machine with the record given.
void sign_bundle(const std::filesystem::path& bundle, const BundleSignature& signature);

}  // namespace sim

}  // namespace platform
