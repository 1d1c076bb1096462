#include "base/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Digest, KnownVectors) {
  EXPECT_EQ(base::digest::sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(base::digest::sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(base::digest::sha256_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Embedded NUL bytes are part of the input, not its end.
  EXPECT_NE(base::digest::sha1_hex(std::string("a\0b", 3)), base::digest::sha1_hex("a"));
}

}  // namespace
