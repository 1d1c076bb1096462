// The `ditto` program's stand-in: `ditto <source> <destination>` copies the source, a folder's
// contents or a file, to the destination with modes, times and links kept (`cp -a`), making
// the destination's folders first. Paths under /Applications or /Volumes lie under the
// simulated root (file_manager.h).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/file_manager.h"
#include "platform/system/system_programs.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("ditto", args);
  if (args.size() != 2 || args[0].starts_with("-") || args[1].starts_with("-")) {
    std::fprintf(stderr, "usage: ditto <source> <destination>\n");
    return 1;
  }
  const fs::path source = platform::file_manager::local_path(args[0]);
  const fs::path destination = platform::file_manager::local_path(args[1]);
  std::error_code ec;
  std::string from = source.string();
  if (fs::is_directory(source, ec)) {
    fs::create_directories(destination, ec);
    from += "/.";
  } else {
    fs::create_directories(destination.parent_path(), ec);
  }
  std::string to = destination.string();
  std::vector<char*> cp{const_cast<char*>("cp"), const_cast<char*>("-a"), from.data(), to.data(),
                        nullptr};
  ::execv("/bin/cp", cp.data());
  std::perror("ditto: cp");
  return 1;
}
