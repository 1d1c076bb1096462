#pragma once
// The script runner: runs a Python script as the main program of the interpreter the
// application embeds, with the given arguments as its argument list.
#include <string>
#include <vector>

namespace core {

// args[0] is the script's path; the rest are its arguments. Returns the process's exit
// status as the interpreter gives it (1 for an uncaught error, the value of SystemExit).
int run_python(const std::vector<std::string>& args);

}  // namespace core
