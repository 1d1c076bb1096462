#include "memory/half_vectors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace memory::detail {
namespace {

#ifdef __FLT16_MAX__
// The compiler's own half type rounds as IEEE 754 says: the conversion must agree with it.
std::uint16_t reference(double x) { return std::bit_cast<std::uint16_t>(static_cast<_Float16>(x)); }
#endif

TEST(HalfVectors, EveryHalfAndEveryPointBetweenTwoRoundsAsTheStandardSays) {
#ifndef __FLT16_MAX__
  GTEST_SKIP() << "this compiler has no half type to compare with";
#else
  for (std::uint32_t bits = 0; bits <= 0xffff; ++bits) {
    const auto h = static_cast<std::uint16_t>(bits);
    const double value = static_cast<double>(std::bit_cast<_Float16>(h));
    if (std::isnan(value)) continue;
    ASSERT_EQ(double_to_half(value), h) << value;
    const auto next = static_cast<std::uint16_t>(bits + 1);
    if ((h & 0x7fff) >= 0x7c00 || (next & 0x7fff) > 0x7c00 || (next & 0x8000) != (h & 0x8000))
      continue;
    // The midpoint (a tie) and the doubles just either side of it.
    const double mid = (value + static_cast<double>(std::bit_cast<_Float16>(next))) / 2;
    for (double x : {mid, std::nextafter(mid, 0.0), std::nextafter(mid, 1e9 * mid)})
      ASSERT_EQ(double_to_half(x), reference(x)) << x;
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-30, 18);
  for (int i = 0; i < 200000; ++i) {
    const double x = (i % 2 != 0 ? -1 : 1) * std::pow(2.0, exponent(random));
    ASSERT_EQ(double_to_half(x), reference(x)) << x;
  }
  for (double x : {0.0, -0.0, 1e-300, 65504.0, 65519.99, 65520.0, 1e300,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::denorm_min()})
    EXPECT_EQ(double_to_half(x), reference(x)) << x;
#endif
}

TEST(HalfVectors, ANotANumberStaysOne) {
  const std::uint16_t h = double_to_half(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(h & 0x7c00, 0x7c00);
  EXPECT_NE(h & 0x3ff, 0);
  EXPECT_TRUE(std::isnan(from_half_blob(to_half_blob({std::nan("")}))[0]));
}

TEST(HalfVectors, ABlobReadsBackAsTheRoundedNumbers) {
  const std::vector<double> numbers{0.0, 1.0, -2.5, 0.1, 65504.0, 1e-7, 70000.0};
  const std::vector<float> back = from_half_blob(to_half_blob(numbers));
  ASSERT_EQ(back.size(), numbers.size());
  EXPECT_EQ(back[0], 0.0f);
  EXPECT_EQ(back[1], 1.0f);
  EXPECT_EQ(back[2], -2.5f);
  EXPECT_EQ(back[3], 0.0999755859375f);  // the nearest half to 0.1
  EXPECT_EQ(back[4], 65504.0f);
  EXPECT_EQ(back[5], std::ldexp(2.0f, -24));  // a subnormal half
  EXPECT_TRUE(std::isinf(back[6]));
}

}  // namespace
}  // namespace memory::detail
