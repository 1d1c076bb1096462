#include "vimbry/tools/places/device_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/desktop/screen.h"
#include "platform/system/wifi.h"
#include "testing/fake_programs.h"
#include "testing/vimbry_run.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

using ::testing::ElementsAre;

TEST(DevicePower, ReadsTheSourceAndTheBattery) {
  struct Case {
    bool ran;
    const char* said;
    const char* line;
  };
  for (Case c : {
           Case{true,
                "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4653155)\t72%; discharging; 4:31 remaining "
                "present: true",
                "Power: Battery Power, battery 72%; discharging; 4:31 remaining"},
           Case{true, "Now drawing from 'AC Power'\n\n -InternalBattery-0 (id=1)\t\t100%; charged; 0:00 remaining present: true",
                "Power: AC Power, battery 100%; charged; 0:00 remaining"},
           Case{true, "Now drawing from 'AC Power'", "Power: AC Power"},
           Case{true, "Now drawing from 'UPS Power'\n\t\n", "Power: UPS Power"},
           Case{true, "", "Power: "},
           Case{false, "pmset: no such option", "Power: ?"},
       })
    EXPECT_EQ(DeviceState::power(c.ran, c.said), c.line) << c.said;
}

TEST(DeviceBluetooth, TakesTheNamesOfTheConnectedDevicesWhateverTheShape) {
  struct Case {
    const char* json;
    const char* names;
  };
  for (Case c : {
           Case{R"({"SPBluetoothDataType": [{"controller_properties": {}, "device_connected": [
                  {"AirPods Pro": {"device_address": "A"}}, {"Magic Keyboard": {}, "Magic Mouse": {}}],
                  "device_not_connected": [{"Old Speaker": {}}]}]})",
                "AirPods Pro, Magic Keyboard, Magic Mouse"},
           Case{R"({"SPBluetoothDataType": [{"device_connected": []}]})", "none"},
           Case{R"({"SPBluetoothDataType": [{"device_not_connected": [{"Old Speaker": {}}]}]})", "none"},
           Case{R"({"SPBluetoothDataType": [{"device_connected": {"AirPods": {}}}]})", "none"},
           Case{R"({"SPBluetoothDataType": [{"controller_properties": {}}, {"device_connected": [{"Second": {}}]}]})", "none"},
           Case{R"({"SPBluetoothDataType": []})", "none"},
           Case{R"({"SPBluetoothDataType": {"device_connected": [{"AirPods": {}}]}})", "none"},
           Case{R"({"SPBluetoothDataType": [{"device_connected": ["AirPods", {"Trackpad": {}}]}]})", "Trackpad"},
           Case{R"([1, 2])", "none"},
           Case{"system_profiler: unknown data type", "none"},
       })
    EXPECT_EQ(DeviceState::bluetooth(c.json), c.names) << c.json;
}

TEST(DeviceVpn, NamesTheConnectedServicesInOrder) {
  EXPECT_EQ(DeviceState::connectedServices(
                "Available network connection services in the current set (*=enabled):\n"
                "* (Connected)      9A8B7C6D-0000 PPP --> L2TP       \"Office VPN\"     [PPP/L2TP]\n"
                "* (Disconnected)   1A2B3C4D-1111 IPSec              \"Home VPN\"       [IPSec]\n"
                "* (Connected)      5E6F7A8B-2222 VPN (com.wireguard) \"WireGuard\"   [VPN/WireGuard]\n"
                "* (Connected)      no quotes here\n"),
            "Office VPN, WireGuard");
  EXPECT_EQ(DeviceState::connectedServices(""), "");
}

TEST(DeviceMemory, GigabytesAndTheFreeLevel) {
  constexpr unsigned long long sixteen = 16ull << 30;
  struct Case {
    unsigned long long bytes;
    const char* level;
    const char* line;
  };
  for (Case c : {Case{sixteen, "15", "Memory: 16 GB, 15% free (under pressure)"},
                 Case{sixteen, "20", "Memory: 16 GB, 20% free"},
                 Case{sixteen, "0", "Memory: 16 GB, 0% free (under pressure)"},
                 Case{sixteen + (1ull << 30) - 1, "85", "Memory: 16 GB, 85% free"},
                 Case{sixteen, "garbage", "Memory: 16 GB"},
                 Case{sixteen, "15%", "Memory: 16 GB"},
                 Case{sixteen, "", "Memory: 16 GB"},
                 Case{sixteen, "-3", "Memory: 16 GB"},
                 Case{sixteen, "99999999999999999999", "Memory: 16 GB"},
                 Case{8ull << 30, "+40", "Memory: 8 GB, 40% free"}})
    EXPECT_EQ(DeviceState::memory(c.bytes, c.level), c.line) << c.level;
}

TEST(DeviceDisk, WholeGigabytesOrAQuestionMark) {
  EXPECT_EQ(DeviceState::disk(123.4e9, 494.38e9), "Disk: 123 GB free of 494 GB");
  EXPECT_EQ(DeviceState::disk(1.6e9, 1000e9), "Disk: 2 GB free of 1000 GB");
  EXPECT_EQ(DeviceState::disk(std::nullopt, std::nullopt), "Disk: ? free of ?");
}

TEST(DeviceRestarted, AtMostTheTwoLargestUnitsThatAreNotZero) {
  constexpr double minute = 60, hour = 3600, day = 86400;
  struct Case {
    double seconds;
    const char* line;
  };
  for (Case c : {Case{0, "Restarted: 0 minutes ago"}, {59.9, "Restarted: 0 minutes ago"},
                 {minute, "Restarted: 1 minute ago"}, {2 * minute + 59, "Restarted: 2 minutes ago"},
                 {hour, "Restarted: 1 hour ago"}, {hour + minute, "Restarted: 1 hour, 1 minute ago"},
                 {day + 3 * hour, "Restarted: 1 day, 3 hours ago"},
                 {day + 2 * hour + 3 * minute, "Restarted: 1 day, 2 hours ago"},
                 {2 * day + 5 * minute, "Restarted: 2 days, 5 minutes ago"}, {40 * day, "Restarted: 40 days ago"}})
    EXPECT_EQ(DeviceState::restarted(c.seconds), c.line) << c.seconds;
}

class Device : public TestHome {
 protected:
  void answer(const std::string& program, const std::string& out, int status = 0) {
    fakes().add(program, {{.out = out, .err = status == 0 ? "" : "failed", .status = status}});
  }
  static std::vector<std::string> firstFive(const std::vector<std::string>& lines) {
    return {lines.begin(), lines.begin() + 5};
  }
  std::vector<std::string> lines() { return base::text::split(DeviceState().call(DeviceStateArguments{}), "\n"); }

  // Made once the test's home exists.
  ::testing::FakePrograms& fakes() {
    if (!fakes_) fakes_.emplace(root / "sim", root / "fakes");
    return *fakes_;
  }
  std::optional<::testing::FakePrograms> fakes_;
};

TEST_F(Device, EightLinesInOrderFromEachSource) {
  answer("/usr/bin/pmset", "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=1)\t55%; discharging present: true\n");
  answer("/usr/sbin/system_profiler", R"({"SPBluetoothDataType": [{"device_connected": [{"AirPods Pro": {}}]}]})");
  answer("/usr/sbin/sysctl", "42\n");
  answer("/usr/sbin/scutil", "* (Disconnected)   X IPSec \"Home VPN\" [IPSec]\n");
  answer("/sbin/route", "   route to: default\n   gateway: 10.0.0.1\n  interface: utun4\n");
  platform::sim::set_wifi(platform::wifi::Interface{"en0", "Office 5G", true});
  platform::sim::set_screen_names({"Built-in Display", "Studio Monitor"});

  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 8u);
  EXPECT_THAT(firstFive(got), ElementsAre("Power: Battery Power, battery 55%; discharging", "Wi-Fi: Office 5G",
                                          "Displays: Built-in Display, Studio Monitor",
                                          "Bluetooth connected: AirPods Pro", "VPN: on (all traffic through a tunnel)"));
  EXPECT_TRUE(base::Regex(R"re(Disk: \d+ GB free of \d+ GB)re").fullmatch(got[5])) << got[5];
  EXPECT_TRUE(base::Regex(R"re(Memory: \d+ GB, 42% free)re").fullmatch(got[6])) << got[6];
  EXPECT_TRUE(base::Regex(R"re(Restarted: (\d+ (days?|hours?|minutes?))(, \d+ (hours?|minutes?))? ago)re").fullmatch(got[7]))
      << got[7];

  std::vector<std::vector<std::string>> argvs;
  for (const auto& run : fakes().runs()) argvs.push_back(run.argv);
  EXPECT_THAT(argvs, ElementsAre(ElementsAre("-g", "batt"), ElementsAre("SPBluetoothDataType", "-json"),
                                 ElementsAre("-n", "kern.memorystatus_level"), ElementsAre("--nc", "list"),
                                 ElementsAre("-n", "get", "default")));
}

TEST_F(Device, EveryLineHasItsFallBackWhenEverythingFails) {
  for (const char* program : {"/usr/bin/pmset", "/usr/sbin/system_profiler", "/usr/sbin/sysctl", "/usr/sbin/scutil", "/sbin/route"})
    answer(program, "interface: utun0\n(Connected) \"x\" \"y\"\n", 1);
  platform::sim::set_wifi(std::nullopt);
  platform::sim::set_screen_names({});
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 8u);
  EXPECT_THAT(firstFive(got),
              ElementsAre("Power: ?", "Wi-Fi: off", "Displays: ", "Bluetooth connected: none", "VPN: none"));
  EXPECT_TRUE(got[6].starts_with("Memory: ") && got[6].find('%') == std::string::npos) << got[6];
}

TEST_F(Device, WiFiStates) {
  answer("/usr/bin/pmset", "Now drawing from 'AC Power'\n");
  struct Case {
    std::optional<platform::wifi::Interface> interface;
    const char* line;
  };
  for (const Case& c : {Case{platform::wifi::Interface{"en0", "Home", true}, "Wi-Fi: Home"},
                        Case{platform::wifi::Interface{"en0", std::nullopt, true}, "Wi-Fi: on, its name not known"},
                        Case{platform::wifi::Interface{"en0", std::nullopt, false}, "Wi-Fi: off"},
                        Case{std::nullopt, "Wi-Fi: off"}}) {
    platform::sim::set_wifi(c.interface);
    EXPECT_EQ(lines()[1], c.line);
  }
}

TEST_F(Device, TheSimulatedMacHasOneDisplayAndWiFiOnUntilToldElse) {
  answer("/usr/bin/pmset", "Now drawing from 'AC Power'\n");
  std::vector<std::string> got = lines();
  EXPECT_EQ(got[0], "Power: AC Power");
  EXPECT_EQ(got[1], "Wi-Fi: on, its name not known");
  EXPECT_EQ(got[2], "Displays: Built-in Display");
}

TEST_F(Device, AConnectedServiceIsNamedWithoutATunnel) {
  answer("/usr/sbin/scutil", "* (Connected)   A PPP --> L2TP \"Office VPN\" [PPP/L2TP]\n");
  answer("/sbin/route", "interface: en0\n");
  EXPECT_EQ(lines()[4], "VPN: Office VPN");
  answer("/usr/sbin/scutil", "");
  EXPECT_EQ(lines()[4], "VPN: none");
}

TEST_F(Device, RunByNameItAnswersInEnglishWithoutReadingOutsideContent) {
  ::testing::VimbryRun run(VIMBRY_BINARY);
  ::testing::FakePrograms programs(run.sim(), root / "run-fakes");
  programs.add("/usr/bin/pmset", {{.out = "Now drawing from 'AC Power'\n"}});
  base::files::write_atomic(run.sim() / "network_services.json",
                            R"({"services": [{"name": "Office", "type": "IPSec", "connected": true}]})");
  base::files::write_atomic(run.sim() / "bluetooth.json", R"({"connected": ["Magic Keyboard"]})");
  base::Json result = run.runTool("deviceState", base::Json::object(), true);
  std::vector<std::string> got = base::text::split(result.value("result", std::string()), "\n");
  ASSERT_EQ(got.size(), 8u) << run.last().out << run.last().err;
  EXPECT_EQ(got[0], "Power: AC Power");
  EXPECT_EQ(got[2], "Displays: Built-in Display");
  EXPECT_EQ(got[3], "Bluetooth connected: Magic Keyboard");
  EXPECT_EQ(got[4], "VPN: Office");
  EXPECT_TRUE(base::Regex(R"re(Memory: \d+ GB, \d+% free( \(under pressure\))?)re").fullmatch(got[6])) << got[6];
  EXPECT_EQ(result["fetched"], false);
}

}  // namespace
}  // namespace vimbry::places
