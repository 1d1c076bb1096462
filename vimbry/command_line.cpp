#include "vimbry/command_line.h"

#include <algorithm>

namespace vimbry {

CommandLine::CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

CommandLine::CommandLine(int argc, char** argv) : arguments_(argv, argv + argc) {}

bool CommandLine::has(std::string_view flag) const {
  return std::find(arguments_.begin(), arguments_.end(), flag) != arguments_.end();
}

std::optional<std::string> CommandLine::value(std::string_view flag) const {
  auto it = std::find(arguments_.begin(), arguments_.end(), flag);
  if (it == arguments_.end() || std::next(it) == arguments_.end()) return std::nullopt;
  return *std::next(it);
}

}  // namespace vimbry
