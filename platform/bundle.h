#pragma once
// The running program's main bundle.
#include <string>

namespace platform {

// The executable's path as the main bundle reports it; empty when it reports none.
std::string main_bundle_executable_path();

}  // namespace platform
