// The `open` program's stand-in. Every start is recorded (system_programs.h). An application
// bundle is started for real:
//   open [-n] [-g] <path>.app [--args <argument>...]
// starts the bundle's executable, detached, with the arguments after --args. A bundle under
// /Applications or /Volumes lies under the simulated root (file_manager.h). Anything else (an
// address, a document, -a <application>, -b <bundle id>) is only recorded.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/file_manager.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"

namespace {

namespace fs = std::filesystem;

// The executable a bundle starts: the one named as the bundle, else the first in name order.
std::optional<fs::path> bundle_executable(const fs::path& bundle) {
  const fs::path folder = bundle / "Contents" / "MacOS";
  std::error_code ec;
  if (fs::is_regular_file(folder / bundle.stem(), ec)) return folder / bundle.stem();
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) found.push_back(entry.path());
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("open", args);
  std::optional<std::string> target;
  std::vector<std::string> passed;
  bool by_name = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--args") {
      passed.assign(args.begin() + long(i) + 1, args.end());
      break;
    }
    if (a == "-a" || a == "-b") {
      by_name = true;
      ++i;
    } else if (a.starts_with("-")) {
      continue;
    } else if (!target) {
      target = a;
    }
  }
  if (by_name || !target || !target->ends_with(".app")) return 0;

  const fs::path bundle = platform::file_manager::local_path(*target);
  std::error_code ec;
  if (!fs::is_directory(bundle, ec)) {
    std::fprintf(stderr, "The file %s does not exist.\n", target->c_str());
    return 1;
  }
  auto executable = bundle_executable(bundle);
  if (!executable) {
    std::fprintf(stderr, "The application %s cannot be opened: it has no executable.\n",
                 target->c_str());
    return 1;
  }
  std::vector<std::string> child{executable->string()};
  child.insert(child.end(), passed.begin(), passed.end());
  try {
    platform::spawn_detached(executable->string(), child);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The application %s cannot be opened: %s\n", target->c_str(), e.what());
    return 1;
  }
  return 0;
}
