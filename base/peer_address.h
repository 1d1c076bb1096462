#pragma once
// Classifies the numeric address a connection reached, for requests that must never touch
// the machine itself or a private network, however the host name was written or resolved.
#include <string_view>

namespace base {

// Whether the numeric IPv4 or IPv6 address (as the resolver gives it, IPv6 without brackets)
// is loopback, unspecified, 10/8, 172.16/12, 192.168/16, 169.254/16, IPv6 link-local or
// unique-local, or the IPv4-mapped form of one of those. Text that is no address counts as
// local: what cannot be judged is not reached.
bool is_local_address(std::string_view numeric);

}  // namespace base
