// sandbox-exec, the simulated Mac's: `sandbox-exec -p <profile> <program> [arguments...]` runs
// the program confined by the profile through bubblewrap. Without bubblewrap, or with a
// profile it cannot honour, nothing runs: a program is never started unconfined.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/process.h"
#include "platform/security/sandbox.h"

namespace {

int refuse(const std::string& message, int status) {
  std::fprintf(stderr, "sandbox-exec: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3 || args[0] != "-p")
    return refuse("usage: sandbox-exec -p profile-text command [arguments ...]", 64);
  const std::vector<std::string> command(args.begin() + 2, args.end());
  std::vector<std::string> bwrap;
  try {
    bwrap = platform::sandbox_arguments(args[1], command, std::filesystem::current_path());
  } catch (const std::exception& e) {
    return refuse(e.what(), 65);
  }
  const auto program = base::find_program("bwrap");
  if (!program) return refuse("bubblewrap (bwrap) is not installed: nothing can be confined", 71);
  bwrap.insert(bwrap.begin(), *program);
  std::vector<char*> cargs;
  for (auto& a : bwrap) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  execv(program->c_str(), cargs.data());
  return refuse("cannot start bubblewrap: " + std::string(std::strerror(errno)), 71);
}
