#include "base/peer_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <string>

namespace base {
namespace {

bool local_ipv4(const std::array<std::uint8_t, 4>& a) {
  return a[0] == 127 || a[0] == 10 || a[0] == 0 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
         (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
}

}  // namespace

bool is_local_address(std::string_view numeric) {
  const std::string text(numeric);
  std::array<std::uint8_t, 4> v4{};
  if (inet_pton(AF_INET, text.c_str(), v4.data()) == 1) return local_ipv4(v4);
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, text.c_str(), v6.data()) != 1) return true;
  bool zero_prefix = true;  // the first ten bytes
  for (int i = 0; i < 10; ++i) zero_prefix = zero_prefix && v6[i] == 0;
  if (zero_prefix && v6[10] == 0xFF && v6[11] == 0xFF) return local_ipv4({v6[12], v6[13], v6[14], v6[15]});
  bool all_zero_but_last = zero_prefix && v6[10] == 0 && v6[11] == 0 && v6[12] == 0 && v6[13] == 0 && v6[14] == 0;
  if (all_zero_but_last && v6[15] <= 1) return true;  // :: and ::1
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return true;  // fe80::/10
  return (v6[0] & 0xFE) == 0xFC;                              // fc00::/7
}

}  // namespace base
