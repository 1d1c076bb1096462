#include "core/hotkeys.h"

#include <algorithm>

namespace core {

bool is_hotkey(std::string_view value) {
  return std::any_of(HOTKEYS.begin(), HOTKEYS.end(),
                     [&](const Hotkey& h) { return h.value == value; });
}

bool is_combo(std::string_view value) {
  return value.starts_with("combo:") && std::count(value.begin(), value.end(), ':') >= 3;
}

std::string hotkey_label(std::string_view value) {
  if (is_combo(value)) {
    std::size_t at = 0;
    for (int colons = 0; colons < 3; ++colons) at = value.find(':', at) + 1;
    return std::string(value.substr(at));
  }
  for (const Hotkey& h : HOTKEYS) {
    if (h.value == value) return std::string(h.label);
  }
  return std::string(value);
}

}  // namespace core
