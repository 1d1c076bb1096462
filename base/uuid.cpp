#include "base/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "base/hex.h"

namespace base {
namespace {

std::array<unsigned char, 16> uuid_bytes() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    throw std::runtime_error("no random bytes for a UUID");
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return b;
}

std::string uuid_text(HexCase letters, bool dashes) {
  const std::array<unsigned char, 16> b = uuid_bytes();
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
    append_hex(out, b[i], letters);
  }
  return out;
}

}  // namespace

std::string uuid_string() { return uuid_text(HexCase::upper, true); }

std::string uuid_hex() { return uuid_text(HexCase::lower, false); }

}  // namespace base
