// The `pkill` program's stand-in: the real pkill, for processes started from the simulated
// root only. `pkill -f <pattern>` takes a pattern that begins with a path under /Applications
// or /Volumes (file_manager.h) and matches it against the command lines of programs started
// from that path's place under the simulated root; any other pattern ends nothing.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/file_manager.h"
#include "platform/system/system_programs.h"

namespace {

// The text as an extended regular expression that matches it literally.
std::string literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The folder a pattern names: its text up to the first character a regular expression reads
// as more than itself.
std::string leading_path(std::string_view pattern) {
  std::size_t end = pattern.find_first_of("[]()*+?{}|^$\\");
  return std::string(pattern.substr(0, end));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("pkill", args);
  std::vector<std::string> command{"pkill"};
  bool full = false;
  std::string pattern;
  for (const auto& a : args) {
    if (a == "-f") full = true;
    else if (a.starts_with("-")) command.push_back(a);
    else if (pattern.empty()) pattern = a;
  }
  std::string path = leading_path(pattern);
  if (!full || pattern.empty() || !platform::file_manager::in_simulated_root(path) ||
      !path.starts_with("/")) {
    std::fprintf(stderr, "pkill: only `-f` with a path on the simulated Mac's disk is run\n");
    return 2;
  }
  command.push_back("-f");
  command.push_back(literal(platform::sim::simulated_root().string()) + pattern);
  std::vector<char*> c_args;
  for (auto& c : command) c_args.push_back(c.data());
  c_args.push_back(nullptr);
  ::execv("/usr/bin/pkill", c_args.data());
  std::perror("pkill");
  return 3;
}
