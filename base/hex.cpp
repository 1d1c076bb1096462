#include "base/hex.h"

namespace base {

void append_hex(std::string& out, unsigned char byte, HexCase letters) {
  const char* digits = letters == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

std::string hex(std::string_view bytes, HexCase letters) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) append_hex(out, byte, letters);
  return out;
}

}  // namespace base
