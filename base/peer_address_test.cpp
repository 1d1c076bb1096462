#include "base/peer_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace base {
namespace {

TEST(PeerAddress, LocalAndPrivateNetworksInEitherFamily) {
  for (const char* local : {"127.0.0.1", "127.255.0.9", "10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.1",
                            "169.254.169.254", "0.0.0.0", "::1", "::", "fe80::1", "febf::1", "fc00::1", "fd12:3456::1",
                            "::ffff:127.0.0.1", "::ffff:10.1.2.3", "::ffff:192.168.0.1", "::ffff:169.254.1.1",
                            "::FFFF:7f00:1", "", "not an address", "[::1]", "224.0.0.1", "239.255.255.250",
                            "255.255.255.255", "::ffff:224.0.0.251", "ff02::1", "ff05::1:3", "ff0e::101"}) {
    EXPECT_TRUE(is_local_address(local)) << local;
  }
  for (const char* outside : {"8.8.8.8", "11.0.0.1", "100.64.0.1", "172.15.255.255", "172.32.0.1", "192.169.0.1",
                              "169.255.0.1", "1.0.0.127", "2001:db8::1", "2606:4700::1111", "fec0::1", "::2",
                              "::ffff:8.8.8.8", "64:ff9b::8.8.8.8", "223.255.255.255", "254.255.255.255"}) {
    EXPECT_FALSE(is_local_address(outside)) << outside;
  }
}

// Whatever networks this machine is on, public-looking or not, its own addresses (and an
// IPv4 one written in its IPv6-mapped form) are the machine itself.
TEST(PeerAddress, TheMachinesOwnInterfacesAreLocal) {
  const auto own = machine_addresses();
  ASSERT_TRUE(own);
  EXPECT_NE(std::find(own->begin(), own->end(), "127.0.0.1"), own->end());
  for (const std::string& address : *own) {
    EXPECT_TRUE(is_local_address(address)) << address;
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) EXPECT_TRUE(is_local_address("::ffff:" + address)) << address;
  }
}

}  // namespace
}  // namespace base
