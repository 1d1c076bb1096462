// The `route` program's stand-in, for the one question the program asks:
//   route -n get default    the default route, and above all its interface
// taken from this machine's routing table (/proc/net/route). The simulated Mac's VPN can put
// the default route through a tunnel: sim_dir()/network_services.json {"tunnel": "utun3"}.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace {

// The interface of this machine's default route, and its gateway as dotted text.
bool default_route(std::string& interface, std::string& gateway) {
  std::istringstream table(base::files::read("/proc/net/route").value_or(""));
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name, destination, hex_gateway;
    if (!(fields >> name >> destination >> hex_gateway) || destination != "00000000") continue;
    unsigned long address = std::stoul(hex_gateway, nullptr, 16);  // little-endian bytes
    interface = name;
    gateway = std::to_string(address & 0xff) + "." + std::to_string(address >> 8 & 0xff) + "." +
              std::to_string(address >> 16 & 0xff) + "." + std::to_string(address >> 24 & 0xff);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("route", args);
  if (args != std::vector<std::string>{"-n", "get", "default"}) {
    std::fprintf(stderr, "usage: route -n get default\n");
    return 64;
  }
  std::string interface, gateway;
  if (!default_route(interface, gateway)) {
    std::fprintf(stderr, "route: writing to routing socket: not in table\n");
    return 1;
  }
  auto services = platform::read_sim_object(platform::sim_dir() / "network_services.json");
  if (auto tunnel = services.find("tunnel"); tunnel != services.end() && tunnel->is_string())
    interface = tunnel->get<std::string>();
  std::printf("   route to: default\ndestination: default\n       mask: default\n    gateway: %s\n"
              "  interface: %s\n      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>\n",
              gateway.c_str(), interface.c_str());
  return 0;
}
