#pragma once
// Carbon hot keys (RegisterEventHotKey and the hot-key-pressed event on the application's event
// target) and the Secure Event Input state, under which a key filter sees no keys and only hot
// keys still work.
//
// The simulated Mac delivers a pressed hot key to the installed handler on the main run loop.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform::carbon {

inline constexpr std::uint32_t CMD_KEY = 256;
inline constexpr std::uint32_t SHIFT_KEY = 512;
inline constexpr std::uint32_t OPTION_KEY = 2048;
inline constexpr std::uint32_t CONTROL_KEY = 4096;
inline constexpr int NO_ERR = 0;
inline constexpr int EVENT_HOT_KEY_EXISTS_ERR = -9878;

struct HotKeyId {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
};
struct HotKey;
using HotKeyRef = std::shared_ptr<HotKey>;

bool is_secure_event_input_enabled();
// InstallEventHandler on GetApplicationEventTarget for the hot-key-pressed event: the handler
// gets the pressed key's identifier (GetEventParameter of the direct object) and answers a
// status. A second install adds a second handler.
void install_hot_key_handler(std::function<int(const HotKeyId&)> handler);
// RegisterEventHotKey: NO_ERR and the reference, or an error.
int register_event_hot_key(std::uint32_t keycode, std::uint32_t modifiers, HotKeyId id,
                           HotKeyRef& out);
int unregister_event_hot_key(const HotKeyRef& ref);

namespace sim {

void reset();
void set_secure_event_input(bool on);
// Registering this key code with these modifiers fails (another program holds it).
void refuse(std::uint32_t keycode, std::uint32_t modifiers);
// The hot keys registered now: (key code, Carbon modifiers) → identifier.
std::map<std::pair<std::uint32_t, std::uint32_t>, HotKeyId> registered();
// The user pressing a registered hot key: false when none is registered for it. The handlers
// run on the main run loop.
bool press(std::uint32_t keycode, std::uint32_t modifiers);
int handlers_installed();

}  // namespace sim

}  // namespace platform::carbon
