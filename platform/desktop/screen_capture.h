#pragma once
// The Screen Recording permission as Core Graphics tells it (CGPreflightScreenCaptureAccess)
// and asks for it (CGRequestScreenCaptureAccess). The simulated Mac grants it unless a test
// says otherwise; a request only counts, the simulated user answers nothing.
namespace platform {

// Whether the program may capture the screen; asks the user nothing.
bool preflight_screen_capture_access();
// Shows the system's request (once per program, as macOS does); whether it is granted now.
bool request_screen_capture_access();

namespace sim {
void set_screen_capture_access(bool granted);
// How many times the program asked since the last set_screen_capture_access.
int screen_capture_requests();
}

}  // namespace platform
