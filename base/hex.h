#pragma once
// Bytes as hexadecimal digits, two a byte, high half first: digests and identifiers in lower
// case, a URL's percent escapes and a UUID's text form in upper case.
#include <string>
#include <string_view>

namespace base {

enum class HexCase { lower, upper };

// Appends the two digits of one byte.
void append_hex(std::string& out, unsigned char byte, HexCase letters = HexCase::lower);
std::string hex(std::string_view bytes, HexCase letters = HexCase::lower);

}  // namespace base
