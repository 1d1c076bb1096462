// The small readers and writers every tool shares: clock numbers and the parts a long text is
// handed over in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "vimbry/tools/clock_numbers.h"
#include "vimbry/tools/text_part.h"

namespace vimbry::tools {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ClockNumbersTest, KeepsTheWholeNumberPiecesInOrder) {
  EXPECT_THAT(clockNumbers("14:30"), ElementsAre(14, 30));
  EXPECT_THAT(clockNumbers(" 9 : 5 "), ElementsAre(9, 5));
  EXPECT_THAT(clockNumbers("\t9\t"), ElementsAre(9));
  EXPECT_THAT(clockNumbers("+7"), ElementsAre(7));
  EXPECT_THAT(clockNumbers("-1:00"), ElementsAre(-1, 0));
  EXPECT_THAT(clockNumbers("14:30:45"), ElementsAre(14, 30, 45));
  EXPECT_THAT(clockNumbers("::14::"), ElementsAre(14));
  EXPECT_THAT(clockNumbers("noon"), IsEmpty());
  EXPECT_THAT(clockNumbers("2pm"), IsEmpty());
  EXPECT_THAT(clockNumbers("2pm:15"), ElementsAre(15));
  EXPECT_THAT(clockNumbers("1 4:30"), ElementsAre(30));
  EXPECT_THAT(clockNumbers("+:-"), IsEmpty());
  EXPECT_THAT(clockNumbers("١٤:30"), ElementsAre(30));  // only ASCII digits count
  EXPECT_THAT(clockNumbers(""), IsEmpty());
}

TEST(ClockNumbersTest, APiecePastSixtyFourBitsIsNoNumber) {
  EXPECT_THAT(clockNumbers("1234567890123456789012345:30"), ElementsAre(30));
  EXPECT_THAT(clockNumbers("9223372036854775807"), ElementsAre(9223372036854775807LL));
  EXPECT_THAT(clockNumbers("9223372036854775808"), IsEmpty());
  EXPECT_THAT(clockNumbers("-9223372036854775808"), ElementsAre(std::numeric_limits<long long>::min()));
}

// 9,000 characters, each a Hebrew letter or an emoji of several code points, so a cut by bytes
// or by code points shows.
std::string mixedText() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "ש👩‍👩‍👧א";
  return text;
}

TEST(TextPartTest, HandsALongTextOverInPartsOfCharacters) {
  const std::string text = mixedText();
  ASSERT_EQ(base::text::grapheme_count(text), 9000u);

  std::string first = textPart(text, std::nullopt);
  EXPECT_EQ(first, base::text::grapheme_prefix(text, 8000) + "\n\n(1000 more characters: read again with from 8000)");
  EXPECT_EQ(textPart(text, -5), first);

  std::string last = textPart(text, 8000);
  EXPECT_EQ(last, base::text::grapheme_slice(text, 8000));
  EXPECT_EQ(base::text::grapheme_count(last), 1000u);

  EXPECT_EQ(textPart(text, 8999), "א");
  EXPECT_EQ(textPart(text, 9000), "");
  EXPECT_EQ(textPart(text, 1'000'000'000'000), "");
  EXPECT_EQ(textPart("short", std::nullopt), "short");
  EXPECT_EQ(textPart(text, 1), base::text::grapheme_slice(text, 1, 8001) +
                                   "\n\n(999 more characters: read again with from 8001)");
}

}  // namespace
}  // namespace vimbry::tools
