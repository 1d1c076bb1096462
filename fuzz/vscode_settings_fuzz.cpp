// VS Code's settings file as the user and VS Code leave it (comments, trailing commas and all),
// read for the screen-reader mode and edited the way Settings' box edits it: turned on, read
// again, turned off.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "mac/vscode_accessibility.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("vscode_settings_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_scratch_home();
  fuzz::put(mac::VSCODE_SETTINGS().lexically_relative(fuzz::scratch_home()), fuzz::bytes_of(data, size));
  (void)mac::vscode_accessible();
  mac::set_vscode_accessible(true);
  (void)mac::vscode_accessible();
  mac::set_vscode_accessible(false);
  return 0;
}
