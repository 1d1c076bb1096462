#pragma once
// The running program's main bundle and its process's arguments (NSBundle.mainBundle and
// NSProcessInfo).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The executable's path as the main bundle reports it; empty when it reports none. A packaged
// run's lies inside "<name>.app/Contents/MacOS/".
std::string main_bundle_executable_path();

// bundlePath: a packaged run's "<name>.app" folder; an unbundled run's is the folder that
// holds its executable.
std::string main_bundle_path();

// The arguments the process was started with, the program's own path first.
std::vector<std::string> process_arguments();

// The executable an application's macOS path names on this machine (the bundle's
// Contents/MacOS program): a path under /Applications lies under the simulated root, except for
// the applications the simulated Mac has as this machine's own programs. Google Chrome is
// Debian's chromium: its real program in the package's folder, never the wrapper script on
// PATH, which would not be the process that runs.
std::string application_executable(std::string_view macos_executable_path);

namespace sim {

// The path the main bundle reports from now on (a packaged run's, for one); none gives back
// the running executable's own.
void set_main_bundle_executable_path(std::optional<std::string> path);

// The arguments the process reports from now on; none gives back its own.
void set_process_arguments(std::optional<std::vector<std::string>> arguments);

}  // namespace sim

}  // namespace platform
