#pragma once
// Recorded shortcuts ("combo:<mask>:<key code>:<label>"): made from a key while Settings records
// one, recognised by the key filter with their action run once the modifiers are up, and
// mirrored as Carbon hot keys while Secure Event Input hides the keys from the filter.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/backend_types.h"
#include "platform/desktop/quartz_events.h"

namespace mac {

// Key code → the name a label gives the key.
extern const std::map<int, std::string> KEY_NAMES;
inline constexpr std::uint32_t HOT_KEY_SIGNATURE = 1265386094;  // "KlBn"

struct Combo {
  std::uint64_t mask = 0;
  int keycode = 0;
  std::string label;
};
// Split at the first three colons only, so the label may hold a colon; none when malformed.
std::optional<Combo> parse_combo(std::string_view text);

// The controller's action runner and its list of (name, combo text); until set, no action and
// an empty list.
void set_combo_handler(std::function<void(const std::string&)> handler,
                       std::function<core::Combos()> combos);
// Settings records a shortcut: every key reaches it and no combo runs or stays pending.
void set_recording(bool on);
bool recording();

// A key-down seen by Settings' recorder: its flags, key code and the characters it types
// without modifiers. Nothing for a key without Command, Control or Option.
std::optional<std::string> combo_of(std::uint64_t flags, int keycode,
                                    std::string_view characters_ignoring_modifiers);

// The key filter's test (tap thread): true when the event is a combo's key and is swallowed.
bool combo_key(platform::quartz::EventType type, const platform::quartz::Event& event,
               std::uint64_t flags);

// The hot-key pass (main thread, every 0.5 s). paused and off_app_in_front: the program's state
// now, which keeps every hot key away.
void sync_hot_keys(bool paused, bool off_app_in_front);

// Forgets the handler, the list, the pending combo and the hot keys, for a fresh simulated Mac.
void reset_shortcuts();

}  // namespace mac
