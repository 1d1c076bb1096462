#pragma once
// Starting Orvessa at login: a packaged run through the main-app login item (listed under Open
// at Login in System Settings), an unbundled run through a LaunchAgent of its own.
#include <filesystem>

namespace mac {

// ~/Library/LaunchAgents/com.kelbrin.plist under the current home.
std::filesystem::path LAUNCH_AGENT();

// Whether the program runs packaged, from its application bundle.
bool packaged();

// True when Orvessa starts at login: the login item is enabled in a packaged run, or the
// LaunchAgent file exists. Asked afresh at each call.
bool launches_at_login();

// Removes a LaunchAgent file left in either kind of run; then a packaged run registers or
// unregisters the login item, and an unbundled run writes the LaunchAgent when `on`.
// Failures are not reported.
void set_launch_at_login(bool on);

}  // namespace mac
