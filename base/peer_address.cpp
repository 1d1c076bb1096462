#include "base/peer_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace base {
namespace {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;

bool local_ipv4(const Ipv4& a) {
  return a[0] == 127 || a[0] == 10 || a[0] == 0 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
         (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254) || (a[0] & 0xF0) == 224 ||
         a == Ipv4{255, 255, 255, 255};
}

bool local_ipv6(const Ipv6& a) {
  bool all_zero_but_last = std::all_of(a.begin(), a.begin() + 15, [](std::uint8_t b) { return b == 0; });
  if (all_zero_but_last && a[15] <= 1) return true;      // :: and ::1
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return true;  // fe80::/10
  if (a[0] == 0xFF) return true;                            // multicast
  return (a[0] & 0xFE) == 0xFC;                            // fc00::/7
}

// An address of either family as 16 bytes, IPv4 in its mapped form, so that one comparison
// finds the machine's own address however the peer's was written.
std::optional<Ipv6> parsed(const std::string& text) {
  Ipv4 v4{};
  Ipv6 v6{};
  if (inet_pton(AF_INET, text.c_str(), v4.data()) == 1) {
    v6[10] = v6[11] = 0xFF;
    std::copy(v4.begin(), v4.end(), v6.begin() + 12);
    return v6;
  }
  if (inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) return v6;
  return std::nullopt;
}

bool ipv4_mapped(const Ipv6& a) {
  return std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; }) && a[10] == 0xFF &&
         a[11] == 0xFF;
}

std::string numeric_text(const sockaddr* address) {
  if (address == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

bool is_local_address(std::string_view numeric) {
  std::optional<Ipv6> address = parsed(std::string(numeric));
  if (!address) return true;
  if (ipv4_mapped(*address) ? local_ipv4({(*address)[12], (*address)[13], (*address)[14], (*address)[15]})
                            : local_ipv6(*address)) {
    return true;
  }
  std::optional<std::vector<std::string>> own = machine_addresses();
  if (!own) return true;
  return std::any_of(own->begin(), own->end(), [&](const std::string& mine) { return parsed(mine) == address; });
}

bool is_numeric_address(std::string_view text) { return parsed(std::string(text)).has_value(); }

std::optional<std::vector<std::string>> machine_addresses() {
  ifaddrs* listed = nullptr;
  if (getifaddrs(&listed) != 0) return std::nullopt;
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(listed, freeifaddrs);
  std::vector<std::string> addresses;
  for (const ifaddrs* entry = listed; entry != nullptr; entry = entry->ifa_next) {
    if (std::string text = numeric_text(entry->ifa_addr); !text.empty()) addresses.push_back(std::move(text));
    if ((entry->ifa_flags & IFF_BROADCAST) == 0 || entry->ifa_addr == nullptr ||
        entry->ifa_addr->sa_family != AF_INET) {
      continue;
    }
    if (std::string text = numeric_text(entry->ifa_broadaddr); !text.empty()) addresses.push_back(std::move(text));
  }
  return addresses;
}

}  // namespace base
