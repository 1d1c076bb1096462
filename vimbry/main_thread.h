#pragma once
// The helper's main thread, for the few steps AppKit allows nowhere else (the screens' names,
// compiling a script, opening Maps). Tools run on threads of their own; such a step hops here.
#include <functional>

namespace vimbry {

// Runs the step as the main thread would and returns once it ran: one step at a time, never
// two at once, whichever thread asks.
void onMain(const std::function<void()>& step);

}  // namespace vimbry
