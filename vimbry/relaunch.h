#pragma once
// The relaunch through which a copy of the program runs as responsible for its own privacy
// permissions: the copy gets this process's arguments with "--disclaimed" appended and shares
// its standard streams, and this process only waits for it.
#include <string>
#include <vector>

namespace vimbry {

// Starts program with the arguments (arguments[0] included) and "--disclaimed" appended, waits
// for it, and gives its exit status, or 128 plus the signal that ended it. Throws
// std::system_error when it cannot be started.
int relaunchDisclaimed(const std::string& program, std::vector<std::string> arguments);

// Relaunches this program and ends with the copy's status; when the copy cannot be started,
// ends with "Could not start dictation" and status 1.
[[noreturn]] void disclaimed();

}  // namespace vimbry
