#include "base/unicode_classes.h"

#include <gtest/gtest.h>

namespace base::text {
namespace {

TEST(UnicodeClasses, NumericMeansAnyNumericValue) {
  for (char32_t c : {U'0', U'9', char32_t(0x0663), char32_t(0x00BD), char32_t(0x2167), U'五'})
    EXPECT_TRUE(is_numeric(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : {U'+', U'a', U'-', U' ', U'ש'}) EXPECT_FALSE(is_numeric(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(UnicodeClasses, PunctuationIsTheGeneralCategoryP) {
  for (char32_t c : {U'.', U',', U'-', U'"', char32_t(0x05BE), char32_t(0x2014), U'¿'})
    EXPECT_TRUE(is_punctuation(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : {U'+', U'$', U'a', U' ', U'7'})
    EXPECT_FALSE(is_punctuation(c)) << std::hex << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace base::text
