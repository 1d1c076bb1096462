#pragma once
// The simulated Mac as a whole: a fresh desktop for each test case or benchmark.
namespace platform::sim {

// Forgets every application, element tree, window, alert, open dialog and screen setting, and
// gives the process a new main run loop (the old one must not be running). This process is the
// one running application, in front, and holds the Accessibility permission.
void reset_desktop();

}  // namespace platform::sim
