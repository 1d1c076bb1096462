#pragma once
// Reading the JSON objects the program keeps (clipboard entries, snippet and server rows).
#include <string>
#include <string_view>

#include "base/json.h"

namespace ui {

// The string an entry or a row holds under the key; "" when it holds anything else.
inline std::string string_at(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace ui
