#pragma once
// Keeps the system frameworks' noise out of the error stream: the descriptor's writes go
// into a pipe, and a thread passes on every line that holds none of the QUIET texts,
// unchanged, to where the descriptor pointed before.
namespace core {

// Installs the filter on fd and returns a descriptor of its saved destination.
// Throws std::system_error when the pipe cannot be made.
int filter_noise(int fd);

}  // namespace core
