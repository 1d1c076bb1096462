#include "core/word_index.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(WordIndex, KeepsTheFirstNumberOfAWord) {
  WordIndex index;
  EXPECT_TRUE(index.empty());
  EXPECT_FALSE(index.contains("שלום"));
  EXPECT_TRUE(index.insert("שלום", 3));
  EXPECT_FALSE(index.insert("שלום", 9));
  EXPECT_TRUE(index.insert("", 4));
  EXPECT_EQ(index.find("שלום"), 3u);
  EXPECT_EQ(index.find(""), 4u);
  EXPECT_EQ(index.find("שלו"), std::nullopt);
  EXPECT_EQ(index.size(), 2u);
}

TEST(WordIndex, GrowsPastWhatWasReserved) {
  WordIndex index;
  index.reserve(10, 50);
  for (std::uint32_t i = 0; i < 50'000; ++i) ASSERT_TRUE(index.insert("w" + std::to_string(i), i));
  for (std::uint32_t i = 0; i < 50'000; i += 997) EXPECT_EQ(index.find("w" + std::to_string(i)), i);
  EXPECT_FALSE(index.contains("w50000"));
  EXPECT_EQ(index.size(), 50'000u);
}

}  // namespace
}  // namespace core
