#pragma once
// CoreWLAN's Wi-Fi client (CWWiFiClient.shared()): the default interface, the network it has
// joined and whether its radio is on. The simulated Mac keeps the interface in
// sim_dir()/wifi.json, so that vimbry sees what a test or a user set:
//   {"interface": "en0", "power": true, "ssid": "Home"}
// "interface" null (or "none") is a Mac without Wi-Fi hardware; a missing "ssid" is a network
// whose name the system withholds, or none joined. Without the file the Mac has an interface
// "en0" that is on and has joined nothing.
#include <optional>
#include <string>

namespace platform::wifi {

// CWInterface: the values the program reads of the default interface.
struct Interface {
  std::string name;
  std::optional<std::string> ssid;  // ssid(): nil when none is known
  bool power_on = false;            // powerOn()
};

// interface(): the default Wi-Fi interface, or none.
std::optional<Interface> default_interface();

}  // namespace platform::wifi

namespace platform::sim {

// Sets the Wi-Fi interface every process of the simulated Mac sees; none removes it.
void set_wifi(const std::optional<wifi::Interface>& interface);

}  // namespace platform::sim
