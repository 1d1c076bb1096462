#pragma once
// Ending the process at once, without clean-up (the C library's _exit): no destructors, no
// exit handlers; what the streams hold is flushed first so the log keeps its last lines.
#include <optional>

namespace platform {

[[noreturn]] void end_process_now(int status);

namespace sim {

// What end_process_now throws, the status recorded, while a test catches the ending.
struct ProcessEnded {
  int status = 0;
};

// While on, end_process_now records its status and throws ProcessEnded in place of ending
// the test's own process. Turning it off forgets the status.
void catch_process_end(bool on);
// The status of the last ending caught, or none.
std::optional<int> ended_status();

}  // namespace sim

}  // namespace platform
