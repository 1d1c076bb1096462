// The `pmset` program's stand-in, over the simulated Mac's power settings, kept in
// sim_dir()/power.json ({"SleepDisabled": 0 or 1}; none is 0).
//   pmset -g                       the settings in force
//   pmset -g batt                  the power source and the battery: power.json's "battery"
//                                  when it has one (a charge in percent, drawn from; null for
//                                  a Mac without a battery), else this machine's own
//                                  (/sys/class/power_supply); no battery and no mains adapter
//                                  reads as a desktop Mac on AC power
//   pmset -a disablesleep 0|1      never sleep, lid closed or not
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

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

std::string supply_value(const std::filesystem::path& supply, const char* name) {
  std::string value = base::files::read(supply / name).value_or("");
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

std::string battery_line(const std::string& percent, const std::string& state) {
  return " -InternalBattery-0 (id=1)\t" + percent + "%; " + state + "; (no estimate) present: true\n";
}

int show_battery() {
  auto settings = platform::read_sim_object(settings_file());
  if (auto scripted = settings.find("battery"); scripted != settings.end()) {
    if (scripted->is_number())
      std::printf("Now drawing from 'Battery Power'\n%s",
                  battery_line(std::to_string(scripted->get<int>()), "discharging").c_str());
    else
      std::printf("Now drawing from 'AC Power'\n");
    return 0;
  }
  std::error_code ec;
  bool on_battery = false;
  std::string battery;
  for (const auto& supply : std::filesystem::directory_iterator("/sys/class/power_supply", ec)) {
    std::string type = supply_value(supply.path(), "type");
    if (type == "Mains" && supply_value(supply.path(), "online") == "0") on_battery = true;
    if (type != "Battery" || !battery.empty()) continue;
    std::string status = supply_value(supply.path(), "status");
    std::string state = status == "Charging"      ? "charging"
                        : status == "Discharging" ? "discharging"
                        : status == "Full"        ? "charged"
                                                  : "AC attached; not charging";
    if (status == "Discharging") on_battery = true;
    battery = battery_line(supply_value(supply.path(), "capacity"), state);
  }
  std::printf("Now drawing from '%s'\n%s", on_battery ? "Battery Power" : "AC Power", battery.c_str());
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
  std::fprintf(stderr, "Usage: pmset -g | pmset -g batt | pmset -a disablesleep 0|1\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("pmset", args);
  if (args == std::vector<std::string>{"-g"}) return show();
  if (args == std::vector<std::string>{"-g", "batt"}) return show_battery();
  if (args.size() == 3 && args[0] == "-a" && args[1] == "disablesleep")
    return set_sleep_disabled(args[2]);
  return usage();
}
