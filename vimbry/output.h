#pragma once
// Standard output and error as the caller reads them: one compact JSON value a line, each line
// built whole and written with one unbuffered write under one lock, so lines from tool threads
// never mix and the caller sees each line the moment it is made.
#include <string>
#include <string_view>

#include "base/json.h"

namespace vimbry {

// Compact, non-ASCII kept as UTF-8, "/" written "\/" (the platform encoder's default).
std::string serialized(const base::Json& value);

void writeLine(const base::Json& value);  // the value and a line feed
void writeOut(std::string_view bytes);    // bytes as given (single outputs, plain replies)

// The message and a line feed to standard error in one write, then the process ends with the
// status.
[[noreturn]] void fail(std::string_view message, int status);

// Tests point the writer at a pipe of their own; -1 restores standard output.
void setOutputFd(int fd);

}  // namespace vimbry
