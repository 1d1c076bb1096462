#include "base/decimal.h"

#include <gtest/gtest.h>

#include <utility>

namespace base {
namespace {

TEST(ShortestDecimalTest, ReadsBackTheSameWithoutAnExponent) {
  const std::pair<double, const char*> cases[] = {
      {34, "34.0"},          {32.0853, "32.0853"},     {-0.5, "-0.5"},
      {0, "0.0"},            {1e-7, "0.0000001"},      {1e21, "1000000000000000000000.0"},
      {34.78, "34.78"},      {0.1 + 0.2, "0.30000000000000004"}, {-122.4194155, "-122.4194155"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(shortest_decimal(value), text) << text;
}

}  // namespace
}  // namespace base
