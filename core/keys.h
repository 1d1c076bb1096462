#pragma once
// The keys the handlers tell apart, and the times and sizes of typing they keep.
#include <optional>
#include <string>
#include <string_view>

#include "core/backend_types.h"

namespace core {

// The longest time from a first tap's press to the second's (also a double click's).
inline constexpr double DOUBLE_TAP = 0.4;
// How long right Command must be held alone before the shortcuts panel shows.
inline constexpr double CHEAT_HOLD = 1.0;
inline constexpr long TYPED_LENGTH = 40;  // code points kept in `typed`
inline constexpr double KEEP_PAUSE = 2.0;  // least seconds between two keeps of a field's text

bool is_command_key(const Key& key);   // cmd, cmd_r, ctrl, ctrl_r
bool is_shift_or_option(const Key& key);  // shift, shift_r, alt, alt_r
// Whether the key names a character key (even one that types nothing).
inline bool is_character_key(const Key& key) { return key.name.empty(); }

// typed + more, cut to its last TYPED_LENGTH code points.
void append_typed(std::string& typed, const std::string& more);

// The modifier key a shortcut value names ("shift_l" is `shift`, "cmd_r" is `cmd_r`); none
// for "off", "fn" and recorded combinations.
std::optional<Key> tap_key_of(std::string_view value);

}  // namespace core
