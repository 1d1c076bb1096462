#pragma once
// One string's JSON text from its code points, as `dump` (json.h) writes strings with
// ensure_ascii, for text that is not always UTF-8.
#include <string>
#include <string_view>

namespace base {

// Every code point outside ASCII as \u escapes of its UTF-16 units. A lone surrogate is written
// as it stands, so a name that is not UTF-8, whose bytes stand as U+DC80 + byte, keeps them.
std::string ascii_json_string(std::u32string_view code_points);

}  // namespace base
