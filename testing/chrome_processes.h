#pragma once
// The automation Chromes a test started on a profile copy, found by their data folder and ended
// by their ids (never by name: other test programs run Chromes of their own meanwhile).
// Header-only: it needs the platform's process list, which every folder that starts a Chrome
// links already.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/system/process_info.h"

namespace testing {

inline void end_chromes(const std::filesystem::path& data) {
  const std::string flag = "--user-data-dir=" + std::filesystem::weakly_canonical(data).string();
  for (const auto& process : platform::running_processes()) {
    const auto& args = process.arguments;
    if (std::find(args.begin(), args.end(), flag) == args.end() || getpgid(process.pid) != process.pid)
      continue;
    kill(-process.pid, SIGKILL);
    waitpid(process.pid, nullptr, 0);
  }
}

}  // namespace testing
