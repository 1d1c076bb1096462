#include "platform/kit/styled_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TextAttributes bold() {
  TextAttributes a;
  a.font = Font{13, "bold"};
  return a;
}

TextAttributes linked(const std::string& to) {
  TextAttributes a;
  a.link = to;
  return a;
}

TEST(StyledText, EditsTakeTheAttributesAroundThem) {
  AttributedString s("ab", bold());
  s.append(std::string_view("cd"), TextAttributes{});
  // Inserted text takes the character before it; at the start, the first character's.
  s.replace_characters({2, 0}, u"X");
  EXPECT_EQ(s.string(), "abXcd");
  EXPECT_EQ(s.attributes_at(2), bold());
  s.replace_characters({0, 0}, u"Y");
  EXPECT_EQ(s.attributes_at(0), bold());
  // A replaced range hands its first character's attributes to the new text.
  s.replace_characters({4, 2}, u"ZZZ");
  EXPECT_EQ(s.string(), "YabXZZZ");
  EXPECT_EQ(s.attributes_at(6), TextAttributes{});
  NSRange run;
  s.attributes_at(1, &run);
  EXPECT_EQ(run, (NSRange{0, 4}));
}

TEST(StyledText, CountsUtf16UnitsAsThePlatformDoes) {
  AttributedString s("a\U0001F600b\u05E9");
  EXPECT_EQ(s.length(), 5);
  s.edit_attributes({1, 2}, [](TextAttributes& a) { a.link = "https://example.com"; });
  std::vector<std::pair<NSRange, std::string>> runs;
  s.enumerate_runs([&](NSRange r, const TextAttributes& a) { runs.push_back({r, a.link}); });
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1], (std::pair<NSRange, std::string>{{1, 2}, "https://example.com"}));
  EXPECT_EQ(s.substring({1, 2}).string(), "\U0001F600");
  s.delete_characters({1, 2});
  EXPECT_EQ(s.string(), "ab\u05E9");
  EXPECT_EQ(s.attributes_at(1), TextAttributes{});
}

TEST(StyledText, RunsOfEqualAttributesAreOne) {
  AttributedString s;
  s.append(std::string_view("a"), linked("x"));
  s.append(std::string_view("b"), linked("x"));
  s.append(std::string_view("c"), linked("y"));
  s.edit_attributes({2, 1}, [](TextAttributes& a) { a.link = "x"; });
  int runs = 0;
  s.enumerate_runs([&](NSRange, const TextAttributes&) { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(StyledText, ParagraphsEndWithTheirTerminators) {
  AttributedString s("one\r\ntwo\u2029three\n\nlast");
  std::vector<NSRange> want{{0, 5}, {5, 4}, {9, 6}, {15, 1}, {16, 4}};
  EXPECT_EQ(s.paragraphs(), want);
  EXPECT_EQ(s.paragraph_range({6, 0}), (NSRange{5, 4}));
  EXPECT_EQ(s.paragraph_range({1, 8}), (NSRange{0, 9}));
  EXPECT_EQ(s.paragraph_range({20, 0}), (NSRange{16, 4}));

  ParagraphStyle rtl;
  rtl.base_writing_direction = WritingDirection::RightToLeft;
  s.edit_attributes({5, 4}, [&](TextAttributes& a) { a.paragraph_style = rtl; });
  EXPECT_EQ(s.paragraph_style_at(7), rtl);
  EXPECT_EQ(s.paragraph_style_at(0), ParagraphStyle{});
}

TEST(StyledText, ListMarkersByFormat) {
  struct Case {
    std::string format;
    long item;
    std::string marker;
  } cases[] = {{"{disc}", 3, "\u2022"},       {"{circle}", 1, "\u25E6"},
               {"{square}", 1, "\u25AA"},     {"{decimal}", 12, "12"},
               {"{lower-alpha}", 28, "ab"},   {"{upper-roman}", 14, "XIV"},
               {"{lower-roman}", 4, "iv"}};
  for (const auto& c : cases) {
    TextList list{c.format};
    EXPECT_EQ(list.marker(c.item), c.marker) << c.format;
  }
  EXPECT_FALSE(TextList{"{disc}"}.ordered());
  EXPECT_TRUE(TextList{"{decimal}"}.ordered());
}

}  // namespace
}  // namespace platform
