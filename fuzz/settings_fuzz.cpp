// The settings file as any program or hand may leave it: read at start, then saved back with
// one change. A file that does not read is set aside; nothing may crash either way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/json.h"
#include "core/settings.h"

namespace {

std::filesystem::path home;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/settings_fuzz.XXXXXX";
  home = mkdtemp(pattern);
  setenv("HOME", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& entry : std::filesystem::directory_iterator(home))
    std::filesystem::remove_all(entry.path());
  std::ofstream(home / ".kelbrin.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  core::drop_caches();
  core::settings();
  core::save_config_or_log(base::Json{{"autocomplete", false}});
  core::settings();
  return 0;
}
