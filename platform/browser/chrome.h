#pragma once
// What the simulated Mac's Chrome (Debian's chromium) needs on its command line that a Mac's
// does not, and how it can be shown.
#include <string>
#include <vector>

namespace platform {

// Whether Chrome can only run without windows: the simulated Mac has no display.
bool chrome_headless_only();

// Arguments added after the program's own: no sandbox for an account that is root (chromium
// refuses to start as root otherwise), saved passwords kept without a desktop keyring, and no
// background traffic of the browser's own.
std::vector<std::string> chrome_host_arguments();

}  // namespace platform
