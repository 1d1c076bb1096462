#pragma once
// The running program's main bundle.
#include <optional>
#include <string>

namespace platform {

// The executable's path as the main bundle reports it; empty when it reports none. A packaged
// run's lies inside "<name>.app/Contents/MacOS/".
std::string main_bundle_executable_path();

namespace sim {

// The path the main bundle reports from now on (a packaged run's, for one); none gives back
// the running executable's own.
void set_main_bundle_executable_path(std::optional<std::string> path);

}  // namespace sim

}  // namespace platform
