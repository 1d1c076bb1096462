#include "core/keys.h"

#include <string>

#include "base/text.h"
#include "core/hotkeys.h"

namespace core {

bool is_command_key(const Key& key) {
  return key.is_named("cmd") || key.is_named("cmd_r") || key.is_named("ctrl") ||
         key.is_named("ctrl_r");
}

bool is_shift_or_option(const Key& key) {
  return key.is_named("shift") || key.is_named("shift_r") || key.is_named("alt") ||
         key.is_named("alt_r");
}

void append_typed(std::string& typed, const std::string& more) {
  typed += more;
  const std::size_t count = base::text::length(typed);
  if (count > static_cast<std::size_t>(TYPED_LENGTH))
    typed.erase(0, base::text::byte_offset(typed, count - TYPED_LENGTH));
}

std::optional<Key> tap_key_of(std::string_view value) {
  if (value.empty() || value == "off" || value == "fn" || is_combo(value)) return std::nullopt;
  if (value.ends_with("_l")) value.remove_suffix(2);
  return Key::named(std::string(value));
}

}  // namespace core
