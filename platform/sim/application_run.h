#pragma once
// The application's run ([NSApp run]), apart from the rest of the application's state
// (application.h): it attaches the simulated desktop's terminal and the spell checker, which a
// program that only asks whether it is active or hands out keys (the helper) has no use for.

namespace platform::application {

// On the thread that becomes the main thread; returns once terminate() ran. A call or timer
// that raises meanwhile is logged, and the run goes on.
void run();

namespace sim {
// Whether run() attaches the terminal screen or the piped keys by itself (the default) or
// runs the loop alone, as tests want.
void set_attach_terminal(bool attach);
}  // namespace sim

}  // namespace platform::application
