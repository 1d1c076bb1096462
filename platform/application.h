#pragma once
// The shared application (NSApplication): its activation policy, its run, which is the main
// run loop on the calling thread until the application terminates, and termination.
//
// The simulated Mac has no screen of its own. When the program's run starts with a terminal
// on its standard input, the terminal shows the simulated desktop and its keys reach the
// simulated keyboard (terminal_screen.h); with a pipe or a file on standard input, its keys
// are typed in and the focused field's final text is printed when they run out. Tests choose
// neither.
#include <functional>

namespace platform::application {

enum class ActivationPolicy { Regular, Accessory, Prohibited };
void set_activation_policy(ActivationPolicy policy);
ActivationPolicy activation_policy();

// [NSApp run]: on the thread that becomes the main thread; returns once terminate() ran.
void run();
// [NSApp terminate:]: ends the run on the main thread.
void terminate();

namespace sim {
// Whether run() attaches the terminal screen or the piped keys by itself (the default) or
// runs the loop alone, as tests want.
void set_attach_terminal(bool attach);
}  // namespace sim

}  // namespace platform::application
