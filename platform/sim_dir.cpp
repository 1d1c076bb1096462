#include "platform/sim_dir.h"

#include <cstdlib>

#include "base/files.h"

namespace platform {

std::filesystem::path sim_dir() {
  const char* dir = std::getenv("KELBRIN_SIM_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return base::files::home() / ".kelbrin_sim";
}

}  // namespace platform
