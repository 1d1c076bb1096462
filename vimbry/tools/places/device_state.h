#pragma once
// Eight lines on the Mac's state now: power and battery, Wi-Fi, displays, Bluetooth devices,
// VPN, disk, memory and the time since the last restart. All of it in English.
#include <optional>
#include <string>
#include <string_view>

#include "vimbry/tools.h"

namespace vimbry::places {

struct DeviceStateArguments {
  static platform::fm::GenerationSchema schema();
  static DeviceStateArguments from(const platform::fm::GeneratedContent&) { return {}; }
};

class DeviceState : public ToolOf<DeviceStateArguments> {
 public:
  // "Power: <source>[, battery <battery>]" from what `pmset -g batt` printed; "?" for the
  // source when pmset failed.
  static std::string power(bool ran, std::string_view said);
  // The names of the Bluetooth devices connected, from system_profiler's JSON.
  static std::string bluetooth(std::string_view said);
  // The names of the VPN services scutil lists as connected, joined by ", ".
  static std::string connectedServices(std::string_view said);
  // "Memory: <n> GB[, <level>% free[ (under pressure)]]" for the bytes and sysctl's text.
  static std::string memory(unsigned long long bytes, std::string_view level);
  // "Disk: <n> GB free of <n> GB", "?" for a figure that is missing.
  static std::string disk(std::optional<double> available, std::optional<double> total);
  // "Restarted: 1 day, 3 hours ago": at most the two largest units of days, hours and
  // minutes that are not zero, in whole units; "0 minutes" under a minute.
  static std::string restarted(double seconds);

  std::string name() const override { return "deviceState"; }
  std::string description() const override {
    return "The Mac's state now: battery and charging, the Wi-Fi network, VPN, the displays, the Bluetooth devices "
           "connected (AirPods, keyboard), free disk space and memory, and how long since it restarted. For \"am I "
           "at the office?\", \"is my battery ok?\", \"am I on the VPN?\", \"why is my Mac slow?\"";
  }
  using ToolOf::call;
  std::string call(const DeviceStateArguments& arguments) override;
};

}  // namespace vimbry::places
