// The settings file as any program or hand may leave it: read at start, then saved back with
// one change. A file that does not read is set aside; nothing may crash either way.
#include <cstddef>
#include <cstdint>

#include "base/json.h"
#include "core/settings.h"
#include "fuzz/scratch_home.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("settings_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_scratch_home();
  fuzz::put(".kelbrin.json", fuzz::bytes_of(data, size));
  core::drop_caches();
  core::settings();
  core::save_config_or_log(base::Json{{"autocomplete", false}});
  core::settings();
  return 0;
}
