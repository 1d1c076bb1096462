#include "base/sha256_stream.h"

#include <gtest/gtest.h>

#include "base/digest.h"

namespace base::digest {
namespace {

TEST(Sha256Stream, PiecesGiveTheDigestOfTheWhole) {
  std::string whole;
  Sha256Stream stream;
  for (int i = 0; i < 1000; ++i) {
    std::string piece(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    whole += piece;
    stream.update(piece);
  }
  EXPECT_EQ(stream.hex(), sha256_hex(whole));
  EXPECT_EQ(Sha256Stream().hex(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace base::digest
