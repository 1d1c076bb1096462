// The `scutil` program's stand-in, for the network services' list:
//   scutil --nc list    each VPN service, its state and its name in quotes
// The services are the simulated Mac's, in sim_dir()/network_services.json:
//   {"services": [{"name": "Office VPN", "type": "IPSec", "connected": true}]}
#include <cstdio>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("scutil", args);
  if (args != std::vector<std::string>{"--nc", "list"}) {
    std::fprintf(stderr, "usage: scutil --nc list\n");
    return 1;
  }
  std::printf("Available network connection services in the current set (*=enabled):\n");
  auto state = platform::read_sim_object(platform::sim_dir() / "network_services.json");
  auto services = state.find("services");
  if (services == state.end() || !services->is_array()) return 0;
  int number = 0;
  for (const auto& service : *services) {
    if (!service.is_object()) continue;
    std::string name = service.value("name", std::string());
    std::string type = service.value("type", std::string("VPN"));
    bool connected = service.value("connected", false);
    std::printf("* (%s)%s %08X-0000-4000-8000-%012d %-18s \"%s\" [%s]\n", connected ? "Connected" : "Disconnected",
                connected ? "   " : "", 0x5E1F0000 + number, number, type.c_str(), name.c_str(), type.c_str());
    ++number;
  }
  return 0;
}
