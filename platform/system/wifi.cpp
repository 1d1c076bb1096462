#include "platform/system/wifi.h"

#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform::wifi {
namespace {

std::filesystem::path wifi_file() { return sim_dir() / "wifi.json"; }

}  // namespace

std::optional<Interface> default_interface() {
  if (!base::files::exists(wifi_file())) return Interface{"en0", std::nullopt, true};
  base::Json state = read_sim_object(wifi_file());
  auto name = state.find("interface");
  if (name == state.end() || !name->is_string() || *name == "none") return std::nullopt;
  Interface interface{name->get<std::string>(), std::nullopt, false};
  if (auto ssid = state.find("ssid"); ssid != state.end() && ssid->is_string())
    interface.ssid = ssid->get<std::string>();
  if (auto power = state.find("power"); power != state.end() && power->is_boolean())
    interface.power_on = power->get<bool>();
  return interface;
}

}  // namespace platform::wifi

namespace platform::sim {

void set_wifi(const std::optional<wifi::Interface>& interface) {
  base::Json state = {{"interface", nullptr}};
  if (interface) {
    state = {{"interface", interface->name}, {"power", interface->power_on}};
    if (interface->ssid) state["ssid"] = *interface->ssid;
  }
  base::files::make_private_dir(sim_dir());
  base::files::write_atomic(sim_dir() / "wifi.json", base::dump(state, {.ensure_ascii = false}));
}

}  // namespace platform::sim
