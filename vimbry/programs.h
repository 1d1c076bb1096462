#pragma once
// System programs the tools run: any program to its end, AppleScript, and open.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimbry {

struct Ran {
  bool ok = false;
  std::string said;  // standard output on success, else standard error; spaces, tabs and line ends trimmed
};

// Runs the program, named by its macOS path and looked up in the simulated Mac's program
// table, with vimbry's environment and folder until it ends (no time-out). A program that
// cannot start gives (false, the launch error).
Ran run(const std::string& path, const std::vector<std::string>& arguments);

// Runs the program like run, but gives its standard output as it came, whatever its exit
// status: a search that met a folder it may not read still lists what it found. Nothing when
// the program cannot start.
std::string outputOf(const std::string& path, const std::vector<std::string>& arguments);

// Runs the script through osascript; the arguments reach its run handler. A refusal by the
// user's Automation settings (-1743) names the application the script addresses.
Ran osascript(std::string_view script, const std::vector<std::string>& arguments = {});

// Runs open; nothing on success, else its error text.
std::optional<std::string> open(const std::vector<std::string>& arguments);

}  // namespace vimbry
