#pragma once
// Base64 (standard alphabet, padded, no line breaks) of the bytes given, and back.
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::string base64(std::string_view bytes);
// The bytes of a Base64 text (white space ignored); nullopt when it is not Base64.
std::optional<std::string> unbase64(std::string_view text);

}  // namespace base
