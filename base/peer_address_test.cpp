#include "base/peer_address.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(PeerAddress, LocalAndPrivateNetworksInEitherFamily) {
  for (const char* local : {"127.0.0.1", "127.255.0.9", "10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.1",
                            "169.254.169.254", "0.0.0.0", "::1", "::", "fe80::1", "febf::1", "fc00::1", "fd12:3456::1",
                            "::ffff:127.0.0.1", "::ffff:10.1.2.3", "::ffff:192.168.0.1", "::ffff:169.254.1.1",
                            "::FFFF:7f00:1", "", "not an address", "[::1]"}) {
    EXPECT_TRUE(is_local_address(local)) << local;
  }
  for (const char* outside : {"8.8.8.8", "11.0.0.1", "100.64.0.1", "172.15.255.255", "172.32.0.1", "192.169.0.1",
                              "169.255.0.1", "1.0.0.127", "2001:db8::1", "2606:4700::1111", "fec0::1", "::2",
                              "::ffff:8.8.8.8", "64:ff9b::8.8.8.8"}) {
    EXPECT_FALSE(is_local_address(outside)) << outside;
  }
}

}  // namespace
}  // namespace base
