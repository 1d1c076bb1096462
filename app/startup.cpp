#include "app/startup.h"

#include "core/app_info.h"
#include "memory/embedder.h"

namespace app {

// The model access, memory and macOS subsystems join here as each one lands; until the macOS
// back end does, the application half of the program stops at its load error, while the
// script runner works in full.
core::Startup make_startup() {
  core::Startup startup;
  startup.executable = core::own_executable();
  startup.services.serve_embeddings = memory::serve_embeddings;
  return startup;
}

}  // namespace app
