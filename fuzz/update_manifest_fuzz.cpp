// The maker's version manifest as the update check receives it over the network, read and
// checked the way the check does: any body gives an offer or an error with its reason.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "mac/self_update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  try {
    (void)mac::read_manifest(body);
  } catch (const std::exception&) {
    // the check tells (or, when automatic, keeps quiet about) the reason
  }
  return 0;
}
