// The signature record inside an application bundle, as a downloaded update carries it: read
// for its validity, team and identifier the way the codesign stand-in and the update's checks
// read it.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "platform/security/code_signature.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("code_signature_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::put("Orvessa.app/Contents/_CodeSignature/signature.json", fuzz::bytes_of(data, size));
  (void)platform::bundle_signature(fuzz::scratch_home() / "Orvessa.app");
  return 0;
}
