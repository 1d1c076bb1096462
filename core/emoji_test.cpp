#include "core/emoji.h"

#include <gtest/gtest.h>

#include "core/unicode_symbols.h"

namespace core {
namespace {

std::vector<std::string> characters(const std::vector<EmojiEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.character);
  return out;
}

TEST(EmojiTest, SearchNeedsEveryWordInListOrder) {
  std::vector<std::string> hearts = {"🖤", "♥", "❤", "❥"};
  EXPECT_EQ(characters(find_emoji("black heart")), hearts);
  EXPECT_EQ(characters(find_emoji("  HEART   black ")), hearts);
  EXPECT_EQ(find_emoji("heart").size(), 35u);
  EXPECT_EQ(find_emoji("").size(), emoji_list().size());
  EXPECT_TRUE(find_emoji("no such thing").empty());
}

TEST(EmojiTest, ListFollowsTheRangesWithKinds) {
  const auto& list = emoji_list();
  ASSERT_EQ(list.size(), 3325u);
  EXPECT_EQ(list.front().character, "🌀");
  EXPECT_EQ(list.front().name, "cyclone");
  EXPECT_EQ(list.front().kind, "emoji");
  EXPECT_EQ(list.back().character, "÷");
  EXPECT_EQ(list.back().kind, "symbol");
  auto kind_of = [&](std::string_view ch) {
    for (const auto& e : list) {
      if (e.character == ch) return e.kind;
    }
    return std::string("missing");
  };
  EXPECT_EQ(kind_of("☀"), "emoji");
  EXPECT_EQ(kind_of("✅"), "emoji");
  EXPECT_EQ(kind_of("➗"), "emoji");
  EXPECT_EQ(kind_of("✔"), "symbol");
  EXPECT_EQ(kind_of("→"), "symbol");
  EXPECT_EQ(kind_of("₪"), "symbol");
  EXPECT_EQ(kind_of("ª"), "missing");  // a letter, not a symbol
  EXPECT_EQ(kind_of("\u2B74"), "missing");  // unassigned
}

TEST(UnicodeSymbolsTest, NamesAndCategoriesAreUnicode16) {
  struct Expected {
    char32_t cp;
    std::string_view category;
    std::string_view name;
  };
  for (const auto& e : {Expected{0x1FA89, "So", "HARP"}, Expected{0x1FA8F, "So", "SHOVEL"},
                        Expected{0x1FAE9, "So", "FACE WITH BAGS UNDER EYES"},
                        Expected{0x1F8B2, "So", "RIGHTWARDS ARROW WITH LOWER HOOK"},
                        Expected{0x20C0, "Sc", "SOM SIGN"}, Expected{0x20AA, "Sc", "NEW SHEQEL SIGN"},
                        Expected{0x00D7, "Sm", "MULTIPLICATION SIGN"}, Expected{0x00AF, "Sk", "MACRON"},
                        Expected{0x1F5A4, "So", "BLACK HEART"}, Expected{0x2765, "So", "ROTATED HEAVY BLACK HEART BULLET"}}) {
    auto symbol = unicode_symbol(e.cp);
    ASSERT_TRUE(symbol) << std::hex << static_cast<unsigned>(e.cp);
    EXPECT_EQ(symbol->category, e.category);
    EXPECT_EQ(symbol->name, e.name);
  }
  EXPECT_FALSE(unicode_symbol(0x00AA));  // Lo
  EXPECT_FALSE(unicode_symbol(0x1FAFF));  // unassigned
}

}  // namespace
}  // namespace core
