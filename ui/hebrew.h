#pragma once
// The interface texts in Hebrew, by their English text exactly as the showing code passes it.
#include <optional>
#include <string>
#include <string_view>

namespace ui {

std::optional<std::string_view> hebrew_text(std::string_view english);

}  // namespace ui
