#pragma once
// The program's arguments as its caller gives them: flags are compared as whole arguments
// wherever they stand, and a flag's value is the argument right after its first occurrence.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimbry {

class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(std::vector<std::string> arguments);  // arguments[0]: the program
  CommandLine(int argc, char** argv);

  bool has(std::string_view flag) const;
  // The argument after the flag's first occurrence; nullopt when the flag is absent or last.
  std::optional<std::string> value(std::string_view flag) const;
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  std::vector<std::string> arguments_;
};

}  // namespace vimbry
