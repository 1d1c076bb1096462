#pragma once
// Classifies the numeric address a connection reached, for requests that must never touch
// the machine itself or a private network, however the host name was written or resolved.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Whether the numeric IPv4 or IPv6 address (as the resolver gives it, IPv6 without brackets)
// is the machine itself (loopback, unspecified, or an address of one of its own interfaces,
// read from the system at each call, or such a network's broadcast address), 10/8, 172.16/12,
// 192.168/16, link-local (169.254/16, fe80::/10), IPv6 unique-local, multicast (224/4,
// ff00::/8), the broadcast address, or the IPv4-mapped form of one of those. Text that is no
// address counts as local, and so does every address when the system cannot list its
// interfaces: what cannot be judged is not reached.
bool is_local_address(std::string_view numeric);

// Whether the text is a numeric IPv4 or IPv6 address (IPv6 without brackets).
bool is_numeric_address(std::string_view text);

// The numeric addresses of this machine's interfaces, IPv4 and IPv6, and the broadcast
// addresses of their IPv4 networks, as the system lists them now (networks come and go);
// nothing when it cannot list them.
std::optional<std::vector<std::string>> machine_addresses();

}  // namespace base
