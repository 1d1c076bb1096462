#pragma once
// The one reader of standard input: the loops, the confirmations and the remote-tool exchanges
// all take their lines from it, so no line is lost in another reader's buffer.
#include <optional>
#include <string>

namespace vimbry {

// The next line without its line feed; a last line without one is still a line. nullopt at
// the end of input.
std::optional<std::string> readLine();
// Everything left, to the end of input.
std::string readAll();

// Tests point the reader at a pipe of their own (dropping what was buffered); -1 restores
// standard input.
void setInputFd(int fd);

}  // namespace vimbry
