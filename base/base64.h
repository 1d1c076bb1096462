#pragma once
// Base64 (standard alphabet, padded, no line breaks) of the bytes given, and back.
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::string base64(std::string_view bytes);
// The bytes of a Base64 text (white space ignored); nullopt when it is not Base64.
std::optional<std::string> unbase64(std::string_view text);
// The bytes of a text that is Base64 and nothing else: no white space, no character outside
// the alphabet, padding only at the end; nullopt otherwise.
std::optional<std::string> unbase64_strict(std::string_view text);

}  // namespace base
