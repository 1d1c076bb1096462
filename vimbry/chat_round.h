#pragma once
// One round of the helper program: one request answered, its lines written on standard output.
#include <string_view>

namespace vimbry {

// With --chat the bytes are one chat message (its tools chosen, the shortcuts tried, the
// conversation fitted into the window, then the on-device model); without it they are a bare
// prompt. Failures are thrown to the caller; a picture the system cannot read ends the process
// with status 2.
void answer(std::string_view request);

}  // namespace vimbry
