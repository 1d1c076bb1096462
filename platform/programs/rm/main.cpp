// The `rm` program's stand-in: the real rm, on paths under the simulated root only
// (/Applications and /Volumes, file_manager.h). A path anywhere else, or one that reaches out
// of the simulated root through a link, stops the whole command before anything is removed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/file_manager.h"
#include "platform/system/system_programs.h"

namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& path, const fs::path& root) {
  auto mismatch = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return mismatch.first == root.end();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("rm", args);
  std::vector<std::string> command{"rm"};
  bool options = true;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(platform::sim::simulated_root(), ec);
  for (const auto& a : args) {
    if (options && a == "--") {
      options = false;
      command.push_back(a);
      continue;
    }
    if (options && a.starts_with("-")) {
      command.push_back(a);
      continue;
    }
    options = false;
    const fs::path local = platform::file_manager::local_path(a);
    // The folder that holds the path, links resolved, must still lie in the simulated root.
    const fs::path holder = fs::weakly_canonical(local.parent_path(), ec);
    if (!platform::file_manager::in_simulated_root(a) || ec || !inside(holder, root)) {
      std::fprintf(stderr, "rm: %s: not on the simulated Mac's disk, nothing removed\n",
                   a.c_str());
      return 1;
    }
    command.push_back(local.string());
  }
  std::vector<char*> c_args;
  for (auto& c : command) c_args.push_back(c.data());
  c_args.push_back(nullptr);
  ::execv("/bin/rm", c_args.data());
  std::perror("rm");
  return 1;
}
