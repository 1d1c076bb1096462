#pragma once
// Natural Language: the dominant language of a text, as a BCP 47 identifier ("he", "en",
// "ru", "zh-Hans"...).
#include <optional>
#include <string>
#include <string_view>

namespace platform::natural_language {

// Nothing when the text holds no letters to judge by.
std::optional<std::string> dominant_language(std::string_view text);

}  // namespace platform::natural_language
