// The `pmset` program's stand-in, over the simulated Mac's power settings, kept in
// sim_dir()/power.json ({"SleepDisabled": 0 or 1}; none is 0).
//   pmset -g                       the settings in force
//   pmset -a disablesleep 0|1      never sleep, lid closed or not
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "platform/sim_dir.h"
#include "platform/system_programs.h"

namespace {

std::filesystem::path settings_file() { return platform::sim_dir() / "power.json"; }

int sleep_disabled() {
  auto settings = platform::read_sim_object(settings_file());
  auto value = settings.find("SleepDisabled");
  return value != settings.end() && value->is_number_integer() && value->get<int>() == 1 ? 1 : 0;
}

int show() {
  std::printf("System-wide power settings:\n SleepDisabled\t\t%d\nCurrently in use:\n"
              " standby              1\n hibernatemode        3\n disksleep            10\n"
              " sleep                1\n displaysleep         10\n womp                 1\n"
              " tcpkeepalive         1\n lowpowermode         0\n",
              sleep_disabled());
  return 0;
}

int set_sleep_disabled(const std::string& value) {
  if (value != "0" && value != "1") {
    std::fprintf(stderr, "pmset: disablesleep takes 0 or 1\n");
    return 1;
  }
  try {
    auto settings = platform::read_sim_object(settings_file());
    settings["SleepDisabled"] = value == "1" ? 1 : 0;
    base::files::make_private_dir(platform::sim_dir());
    base::files::write_atomic(settings_file(), base::dump(settings));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pmset: %s\n", e.what());
    return 1;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr, "Usage: pmset -g | pmset -a disablesleep 0|1\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("pmset", args);
  if (args == std::vector<std::string>{"-g"}) return show();
  if (args.size() == 3 && args[0] == "-a" && args[1] == "disablesleep")
    return set_sleep_disabled(args[2]);
  return usage();
}
