#include "base/base64.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
  const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::string part = bytes.substr(0, n);
    EXPECT_EQ(unbase64(base64(part)), part) << n;
  }
  EXPECT_EQ(unbase64("aGVs\nbG8="), "hello");  // line breaks are ignored
}

TEST(Base64, RefusesWhatIsNotBase64) {
  EXPECT_FALSE(unbase64("abc"));      // not a whole group
  EXPECT_FALSE(unbase64("ab!d"));     // outside the alphabet
}

TEST(Base64, StrictDecodingTakesOnlyThePlainAlphabet) {
  EXPECT_EQ(unbase64_strict("aGVsbG8="), "hello");
  EXPECT_EQ(unbase64_strict(""), "");
  for (const char* text : {"aGVs\nbG8=", " aGVsbG8=", "aGVsbG8", "aG=sbG8=", "aGVsbG8=====",
                           "aGV=bG8=", "aGVs-G8="})
    EXPECT_FALSE(unbase64_strict(text)) << text;
}

}  // namespace
}  // namespace base
