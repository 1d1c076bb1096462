// The `screencapture` program's stand-in. Every start is recorded (system_programs.h).
//   screencapture -i [-x] <file>
// The user drags over an area with the crosshair: the simulated Mac's user picks the picture
// sim_dir()/screen_selection.png, which is written to the file; without one the user pressed
// Esc and no file is written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("screencapture", args);
  std::string file;
  for (const std::string& a : args)
    if (!a.starts_with("-")) file = a;
  if (file.empty()) {
    std::fprintf(stderr, "usage: screencapture [-i] [-x] file\n");
    return 1;
  }
  const auto picture = base::files::read(platform::sim_dir() / "screen_selection.png");
  if (!picture) return 0;
  try {
    base::files::write_atomic(file, *picture, 0644);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screencapture: %s\n", e.what());
    return 1;
  }
  return 0;
}
