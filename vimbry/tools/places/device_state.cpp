#include "vimbry/tools/places/device_state.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "base/files.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/desktop/screen.h"
#include "platform/system/process_info.h"
#include "platform/system/wifi.h"
#include "vimbry/conversation.h"
#include "vimbry/main_thread.h"
#include "vimbry/programs.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;

std::vector<std::string> nonEmptyLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string& line : base::text::split(text, "\n"))
    if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> nonEmptyPieces(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  for (std::string& piece : base::text::split(text, separator))
    if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string wifi() {
  auto interface = platform::wifi::default_interface();
  if (!interface) return "off";
  if (interface->ssid) return *interface->ssid;
  return interface->power_on ? "on, its name not known" : "off";
}

std::string displays() {
  std::vector<std::string> names;
  onMain([&] { names = platform::screen_names(); });
  return base::text::join(names, ", ");
}

// A whole number written alone, as the system reads an integer; none for anything else.
std::optional<long long> parsedWholeNumber(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string gigabytes(std::optional<double> bytes) {
  if (!bytes) return "?";
  char written[64];
  std::snprintf(written, sizeof written, "%.0f GB", *bytes / 1e9);
  return written;
}

bool throughTunnel(std::string_view route) {
  static const base::Regex tunnel(R"re(interface: utun\d+)re");
  return tunnel.contains(route);
}

}  // namespace

fm::GenerationSchema DeviceStateArguments::schema() { return fm::GenerationSchema(fm::Schema::object("Arguments", {})); }

std::string DeviceState::power(bool ran, std::string_view said) {
  if (!ran) return "Power: ?";
  std::vector<std::string> lines = nonEmptyLines(said);
  std::string source;
  std::string battery;
  if (!lines.empty()) source = base::text::strip_chars(base::text::replace_all(lines[0], "Now drawing from ", ""), "'");
  if (lines.size() > 1) {
    std::vector<std::string> pieces = nonEmptyPieces(lines[1], "\t");
    if (!pieces.empty()) battery = base::text::replace_all(pieces.back(), " present: true", "");
  }
  return "Power: " + source + (battery.empty() ? "" : ", battery " + battery);
}

std::string DeviceState::bluetooth(std::string_view said) {
  std::vector<std::string> names;
  auto report = json(said);
  if (report && report->is_object()) {
    auto types = report->find("SPBluetoothDataType");
    if (types != report->end() && types->is_array() && !types->empty() && types->front().is_object()) {
      const base::Json& first = types->front();
      auto connected = first.find("device_connected");
      if (connected != first.end() && connected->is_array()) {
        for (const auto& device : *connected) {
          if (!device.is_object()) continue;
          for (const auto& [name, details] : device.items()) names.push_back(name);
        }
      }
    }
  }
  return names.empty() ? "none" : base::text::join(names, ", ");
}

std::string DeviceState::connectedServices(std::string_view said) {
  std::vector<std::string> names;
  for (const std::string& line : nonEmptyLines(said)) {
    if (line.find("(Connected)") == std::string::npos) continue;
    std::vector<std::string> pieces = nonEmptyPieces(line, "\"");
    if (pieces.size() >= 2) names.push_back(pieces[1]);
  }
  return base::text::join(names, ", ");
}

std::string DeviceState::memory(unsigned long long bytes, std::string_view level) {
  std::string line = "Memory: " + std::to_string(bytes >> 30) + " GB";
  long long free = parsedWholeNumber(level).value_or(-1);
  if (free >= 0) line += ", " + std::to_string(free) + "% free" + (free < 20 ? " (under pressure)" : "");
  return line;
}

std::string DeviceState::disk(std::optional<double> available, std::optional<double> total) {
  return "Disk: " + gigabytes(available) + " free of " + gigabytes(total);
}

std::string DeviceState::restarted(double seconds) {
  long long minutes = seconds > 0 ? static_cast<long long>(seconds / 60) : 0;
  struct Unit {
    long long value;
    const char* one;
    const char* many;
  };
  const Unit units[] = {{minutes / 1440, "day", "days"}, {minutes / 60 % 24, "hour", "hours"},
                        {minutes % 60, "minute", "minutes"}};
  std::vector<std::string> shown;
  for (const Unit& unit : units) {
    if (unit.value == 0 || shown.size() == 2) continue;
    shown.push_back(std::to_string(unit.value) + " " + (unit.value == 1 ? unit.one : unit.many));
  }
  if (shown.empty()) shown.push_back("0 minutes");
  return "Restarted: " + base::text::join(shown, ", ") + " ago";
}

std::string DeviceState::call(const DeviceStateArguments&) {
  doing("Checking your Mac…", "בודק את המק…");
  Ran pmset = run("/usr/bin/pmset", {"-g", "batt"});
  std::string wifiText = wifi();
  std::string displayNames = displays();
  Ran profiler = run("/usr/sbin/system_profiler", {"SPBluetoothDataType", "-json"});
  auto capacity = platform::volume_capacity(base::files::home());
  Ran level = run("/usr/sbin/sysctl", {"-n", "kern.memorystatus_level"});
  Ran services = run("/usr/sbin/scutil", {"--nc", "list"});
  Ran route = run("/sbin/route", {"-n", "get", "default"});

  std::string vpn = connectedServices(services.said);
  if (vpn.empty()) vpn = throughTunnel(route.said) ? "on (all traffic through a tunnel)" : "none";
  std::optional<double> available, total;
  if (capacity) {
    available = static_cast<double>(capacity->available);
    total = static_cast<double>(capacity->total);
  }
  return base::text::join({power(pmset.ok, pmset.said), "Wi-Fi: " + wifiText, "Displays: " + displayNames,
                           "Bluetooth connected: " + bluetooth(profiler.said), "VPN: " + vpn,
                           disk(available, total), memory(platform::physical_memory(), level.said),
                           restarted(platform::system_uptime())},
                          "\n");
}

}  // namespace vimbry::places
