#pragma once
// The Screen Recording permission as Core Graphics tells it (CGPreflightScreenCaptureAccess).
// The simulated Mac grants it unless a test says otherwise.
namespace platform {

// Whether the program may capture the screen; asks the user nothing.
bool preflight_screen_capture_access();

namespace sim {
void set_screen_capture_access(bool granted);
}

}  // namespace platform
