#include "app/startup.h"

#include "core/app_info.h"
#include "memory/embedder.h"

namespace app {

// The model access, memory and macOS subsystems fill the services and the back end here as
// each one lands, and the core's typing modules the features; until the macOS back end does,
// the application stops at its load error, while the script runner works in full.
core::Startup make_startup() {
  core::Startup startup;
  startup.executable = core::own_executable();
  startup.services.serve_embeddings = memory::serve_embeddings;
  return startup;
}

}  // namespace app
