#pragma once
// The process's standard output and error as the program writes to them. Start-up may point
// the C streams elsewhere (the capped log, the saved error destination); these follow.
#include <string_view>

namespace core {

void write_out(std::string_view text);  // as given, flushed
void write_err(std::string_view text);
void say(std::string_view line);        // one line on standard output

}  // namespace core
