// The `hdiutil` program's stand-in, for attaching a disk image at a mount point of the caller's
// choosing and detaching it again:
//   hdiutil attach [-nobrowse] [-readonly] [-noautoopen] -mountpoint <folder> <image>
//   hdiutil detach [-force] <folder>
// The simulated Mac's disk images are tar archives (a test makes one with `tar -cf`): attaching
// unpacks one into the mount point (its files keep the modes they were packed with, as a
// read-only volume's do); detaching removes the mount point and everything in it. Every start is recorded (system_programs.h). Paths under
// /Applications or /Volumes lie under the simulated root (file_manager.h).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/process.h"
#include "platform/system/file_manager.h"
#include "platform/system/system_programs.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::fprintf(stderr,
               "usage: hdiutil attach [-nobrowse] [-readonly] [-noautoopen] -mountpoint <folder> "
               "<image>\n       hdiutil detach [-force] <folder>\n");
  return 1;
}

int attach(const std::vector<std::string>& args) {
  std::string mount_point, image;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-mountpoint" && i + 1 < args.size()) {
      mount_point = args[++i];
    } else if (a == "-nobrowse" || a == "-readonly" || a == "-noautoopen") {
      continue;
    } else if (a.starts_with("-") || !image.empty()) {
      return usage();
    } else {
      image = a;
    }
  }
  if (mount_point.empty() || image.empty()) return usage();
  const fs::path local_image = platform::file_manager::local_path(image);
  const fs::path mount = platform::file_manager::local_path(mount_point);
  std::error_code ec;
  if (!fs::is_regular_file(local_image, ec)) {
    std::fprintf(stderr, "hdiutil: attach failed - No such file or directory\n");
    return 1;
  }
  if (fs::exists(mount, ec) && !fs::is_empty(mount, ec)) {
    std::fprintf(stderr, "hdiutil: attach failed - Resource busy\n");
    return 1;
  }
  fs::create_directories(mount, ec);
  base::ProcessOptions tar;
  tar.argv = {"tar", "-xf", local_image.string(), "-C", mount.string()};
  const auto unpacked = base::run_process(tar);
  if (!unpacked.ok()) {
    fs::remove_all(mount, ec);
    std::fprintf(stderr, "hdiutil: attach failed - image not recognized\n");
    return 1;
  }
  std::printf("/dev/disk4          \t                               \t%s\n",
              mount_point.c_str());
  return 0;
}

int detach(const std::vector<std::string>& args) {
  std::string mount_point;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-force") continue;
    if (args[i].starts_with("-") || !mount_point.empty()) return usage();
    mount_point = args[i];
  }
  if (mount_point.empty()) return usage();
  const fs::path mount = platform::file_manager::local_path(mount_point);
  std::error_code ec;
  if (!fs::is_directory(mount, ec)) {
    std::fprintf(stderr, "hdiutil: detach failed - No such file or directory\n");
    return 1;
  }
  fs::remove_all(mount, ec);
  if (ec) {
    std::fprintf(stderr, "hdiutil: detach failed - %s\n", ec.message().c_str());
    return 1;
  }
  std::printf("\"%s\" ejected.\n", mount_point.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("hdiutil", args);
  if (args.empty()) return usage();
  if (args[0] == "attach") return attach(args);
  if (args[0] == "detach") return detach(args);
  return usage();
}
