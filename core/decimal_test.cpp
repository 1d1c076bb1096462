#include "core/decimal.h"

#include <gtest/gtest.h>

namespace core {
namespace {

Decimal d(std::string_view text) { return Decimal::parse(text).value(); }

TEST(Decimal, ReadsTypedNumbersAndJsonNumberTextsOnly) {
  EXPECT_EQ(d("5.").fixed(0), "5");
  EXPECT_EQ(d(".5").fixed(1), "0.5");
  EXPECT_EQ(d("1e-05").fixed(5), "0.00001");
  EXPECT_EQ(d("-3").fixed(0), "-3");
  // Sixty digits are read exactly.
  EXPECT_EQ(d("0.000000000000000000000000000000000000000000000000000000000001").is_zero(), false);
  for (std::string_view bad : {"", ".", "Infinity", "NaN", "1,000", "٣", "1.2.3", "--1"}) {
    EXPECT_EQ(Decimal::parse(bad), std::nullopt) << bad;
  }
}

TEST(Decimal, RoundsHalfAwayFromZeroWhenWritten) {
  EXPECT_EQ(d("2.675").fixed(2), "2.68");  // 2.67 in binary floating point
  EXPECT_EQ(d("0.125").fixed(2), "0.13");
  EXPECT_EQ(d("2.5").fixed(0), "3");
  EXPECT_EQ(d("-2.5").fixed(0), "-3");
  EXPECT_EQ(d("1234567.891").fixed(2, true), "1,234,567.89");
  EXPECT_EQ(d("-1234.5").fixed(0, true), "-1,235");
  EXPECT_EQ(d("999.9996").fixed(3, true), "1,000.000");
  EXPECT_EQ(d("-0.0000001").fixed(6), "0.000000");  // no negative zero
  EXPECT_EQ(d("-0").fixed(2), "0.00");
  EXPECT_EQ(d("1E+3").fixed(1), "1000.0");
}

TEST(Decimal, WritesNothingPastTwentyEightDigits) {
  EXPECT_EQ(d("1234567890123456789012").fixed(6), "1234567890123456789012.000000");
  EXPECT_EQ(d("12345678901234567890123").fixed(6), std::nullopt);
  EXPECT_EQ(d("12345678901234567890123").fixed(5), "12345678901234567890123.00000");
}

TEST(Decimal, ComputesWithTwentyEightDigitsHalvesToEven) {
  EXPECT_EQ(divide(Decimal(2), Decimal(3))->fixed(28), "0.6666666666666666666666666667");
  EXPECT_EQ(divide(Decimal(2), Decimal(3))->fixed(27), "0.666666666666666666666666667");
  const Decimal third = *divide(Decimal(1), Decimal(3));
  EXPECT_EQ(multiply(third, Decimal(3))->fixed(28), "0.9999999999999999999999999999");
  EXPECT_EQ(multiply(third, Decimal(3))->fixed(27), "1.000000000000000000000000000");
  // A tie in the 29th digit goes to the even neighbour.
  EXPECT_EQ(add(d("1000000000000000000000000000"), d("0.5"))->fixed(0),
            "1000000000000000000000000000");
  EXPECT_EQ(add(d("1000000000000000000000000001"), d("0.5"))->fixed(0),
            "1000000000000000000000000002");
}

TEST(Decimal, FailuresGiveNothingAndInfinitiesStayValues) {
  EXPECT_EQ(divide(Decimal(1), Decimal(0)), std::nullopt);
  EXPECT_EQ(divide(Decimal(0), Decimal(0)), std::nullopt);
  EXPECT_EQ(power(Decimal(0), Decimal(0)), std::nullopt);
  std::optional<Decimal> infinite = power(Decimal(0), Decimal(-1));
  ASSERT_TRUE(infinite);
  EXPECT_FALSE(infinite->is_finite());
  EXPECT_EQ(infinite->fixed(0), std::nullopt);
  EXPECT_EQ(power(Decimal(2), Decimal(-3))->fixed(3), "0.125");
  EXPECT_EQ(power(Decimal(-2), Decimal(3))->fixed(0), "-8");
}

TEST(Decimal, TellsWholeNumbersAndSizes) {
  EXPECT_TRUE(d("2.0").is_integral());
  EXPECT_FALSE(d("2.5").is_integral());
  EXPECT_EQ(d("-100").to_integer(100), -100);
  EXPECT_EQ(d("101").to_integer(100), std::nullopt);
  EXPECT_EQ(d("1e30").to_integer(100), std::nullopt);
  EXPECT_EQ(d("11.0").to_integer(100), 11);
  EXPECT_EQ(d("-1.0000000000000000000").to_integer(100), -1);
  EXPECT_EQ(d("0.000").to_integer(100), 0);
  EXPECT_EQ(d("3.5").abs().compare(Decimal(1)), 1);
  EXPECT_EQ(d("-0.5").abs().compare(Decimal(1)), -1);
  EXPECT_EQ(d("1.00").compare(Decimal(1)), 0);
  EXPECT_TRUE(d("-0").is_negative());
  EXPECT_TRUE(d("-0").is_zero());
}

}  // namespace
}  // namespace core
