#pragma once
// The system programs the Mac ships (osascript, open, security, pmset, shortcuts...), each
// named by its macOS path. The simulated Mac looks each up in a path table,
// sim_dir()/programs.json, an object from the macOS path to the program to start instead:
//   {"/usr/bin/osascript": "/path/to/fake-osascript"}
// A program the table does not name keeps its macOS path (and so fails to start here).
#include <string>
#include <string_view>

namespace platform {

std::string program_path(std::string_view macos_path);

}  // namespace platform
