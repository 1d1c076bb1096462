// The `system_profiler` program's stand-in, for the Bluetooth report:
//   system_profiler SPBluetoothDataType -json
// The devices are the simulated Mac's, in sim_dir()/bluetooth.json:
//   {"connected": ["AirPods Pro"], "not_connected": ["Old Speaker"]}
#include <cstdio>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace {

// The devices of one list in the report's shape: one object a device, keyed by its name.
base::Json devices(const base::Json& state, const char* key) {
  base::Json listed = base::Json::array();
  auto names = state.find(key);
  if (names == state.end() || !names->is_array()) return listed;
  for (const auto& name : *names)
    if (name.is_string()) listed.push_back({{name.get<std::string>(), base::Json::object()}});
  return listed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("system_profiler", args);
  if (args != std::vector<std::string>{"SPBluetoothDataType", "-json"}) {
    std::fprintf(stderr, "system_profiler: this simulated Mac reports only SPBluetoothDataType -json\n");
    return 1;
  }
  auto state = platform::read_sim_object(platform::sim_dir() / "bluetooth.json");
  base::Json controller = {{"controller_properties", {{"controller_state", "attrib_on"}}}};
  if (auto connected = devices(state, "connected"); !connected.empty()) controller["device_connected"] = connected;
  if (auto others = devices(state, "not_connected"); !others.empty()) controller["device_not_connected"] = others;
  base::Json report = {{"SPBluetoothDataType", base::Json::array({controller})}};
  std::printf("%s\n", base::dump(report, {.indent = 2, .ensure_ascii = false}).c_str());
  return 0;
}
