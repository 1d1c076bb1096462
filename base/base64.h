#pragma once
// Base64 (standard alphabet, padded, no line breaks) of the bytes given.
#include <string>
#include <string_view>

namespace base {

std::string base64(std::string_view bytes);

}  // namespace base
