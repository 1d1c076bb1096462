#include "base/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace base::text {
namespace {

// Hebrew with points (combining marks), a space, an emoji outside the BMP and ASCII:
// 10 code points.
const std::string kPointed = "שָׁלוֹם 😀a";

struct Utf8Case {
  const char* name;
  std::string in;
  std::string replaced;  // as the dynamic language's decode(errors="replace") gives it
  std::size_t length;
};

class ValidUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, ReplacesEachMaximalIllFormedSubpartOnce) {
  const auto& c = GetParam();
  EXPECT_EQ(valid_utf8(c.in), c.replaced);
  EXPECT_EQ(is_valid_utf8(c.in), c.in == c.replaced);
  EXPECT_EQ(length(c.in), c.length);
  EXPECT_EQ(length(c.replaced), c.length);
  EXPECT_EQ(from_u32(to_u32(c.in)), c.replaced);
  EXPECT_EQ(from_u16(to_u16(c.in)), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidUtf8,
    testing::Values(Utf8Case{"empty", "", "", 0}, Utf8Case{"ascii", "abc", "abc", 3},
                    Utf8Case{"hebrew_emoji", "שלום 😀", "שלום 😀", 6},
                    Utf8Case{"literal_replacement_char", "\xEF\xBF\xBD", "�", 1},
                    Utf8Case{"lone_ff", "\xFF", "�", 1}, Utf8Case{"cut_two_byte", "a\xC3", "a�", 2},
                    Utf8Case{"cut_three_byte", "\xE2\x82", "�", 1},
                    Utf8Case{"cut_emoji", "\xF0\x9F\x98", "�", 1},
                    Utf8Case{"cut_emoji_then_letter", "\xF0\x9F\x98\xC3\xA9", "�é", 2},
                    Utf8Case{"overlong_nul", "\xC0\x80", "��", 2},
                    Utf8Case{"overlong_three", "\xE0\x80\x80", "���", 3},
                    Utf8Case{"surrogate", "\xED\xA0\x80", "���", 3},
                    Utf8Case{"past_max", "\xF4\x90\x80\x80", "����", 4},
                    Utf8Case{"stray_continuations", "\x80\x80" "a", "��a", 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct SliceCase {
  long start;
  std::optional<long> end;
  std::string expected;
};

class Slice : public testing::TestWithParam<SliceCase> {};

TEST_P(Slice, FollowsNegativeIndexAndClampingRules) {
  const auto& c = GetParam();
  EXPECT_EQ(slice(kPointed, c.start, c.end), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Slice,
                         testing::Values(SliceCase{0, std::nullopt, kPointed}, SliceCase{1, 3, "ָׁ"},
                                         SliceCase{-2, std::nullopt, "😀a"}, SliceCase{-100, 2, "שָ"},
                                         SliceCase{3, 1, ""}, SliceCase{5, 100, "ֹם 😀a"},
                                         SliceCase{-3, -1, " 😀"}, SliceCase{100, std::nullopt, ""},
                                         SliceCase{0, -1, "שָׁלוֹם 😀"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Text, SliceOfIllFormedTextIsValid) {
  EXPECT_EQ(slice("a\xFF" "b\xE2\x82", 1, 3), "�b");
  EXPECT_EQ(slice("a\xFF" "b\xE2\x82", -1), "�");
}

TEST(Text, CodePointIndexingAndByteOffsets) {
  const std::string s = "aש😀b";  // bytes: 1 + 2 + 4 + 1
  EXPECT_EQ(length(s), 4u);
  EXPECT_EQ(at(s, 1), U'ש');
  EXPECT_EQ(at(s, -2), U'😀');
  EXPECT_EQ(at(s, 4), U'\0');
  EXPECT_EQ(at(s, -5), U'\0');
  EXPECT_EQ(at("\xFF", 0), U'\uFFFD');

  const std::size_t offsets[] = {0, 1, 3, 7, 8, 8};
  for (std::size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(byte_offset(s, i), offsets[i]) << i;

  // Any byte inside a sequence belongs to the code point that sequence encodes.
  const std::size_t indices[] = {0, 1, 1, 2, 2, 2, 2, 3, 4, 4};
  for (std::size_t b = 0; b < std::size(indices); ++b) EXPECT_EQ(cp_index(s, b), indices[b]) << b;
}

TEST(Text, CodePointConversionsReplaceWhatCannotBeEncoded) {
  EXPECT_EQ(to_u32("aש😀"), U"aש😀");
  EXPECT_EQ(from_cp(U'😀'), "😀");
  EXPECT_EQ(from_cp(0xD800), "�");
  EXPECT_EQ(from_cp(0x110000), "�");
  EXPECT_EQ(from_u32(std::u32string{U'a', 0xDFFF, U'ב'}), "a�ב");
}

struct GraphemeCase {
  const char* name;
  std::string text;
  std::vector<std::string> clusters;
};

class Graphemes : public testing::TestWithParam<GraphemeCase> {};

TEST_P(Graphemes, CountAndCutOnClusterBoundaries) {
  const auto& c = GetParam();
  ASSERT_EQ(grapheme_count(c.text), c.clusters.size());
  std::string prefix;
  for (std::size_t n = 0; n <= c.clusters.size(); ++n) {
    EXPECT_EQ(grapheme_prefix(c.text, n), prefix) << n;
    if (n < c.clusters.size()) {
      EXPECT_EQ(grapheme_slice(c.text, n, n + 1), c.clusters[n]) << n;
      prefix += c.clusters[n];
    }
  }
  EXPECT_EQ(grapheme_prefix(c.text, c.clusters.size() + 5), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Graphemes,
    testing::Values(GraphemeCase{"empty", "", {}}, GraphemeCase{"ascii_crlf", "a\r\nb\n\r", {"a", "\r\n", "b", "\n", "\r"}},
                    GraphemeCase{"pointed_hebrew", "שָׁלוֹם", {"שָׁ", "ל", "וֹ", "ם"}},
                    GraphemeCase{"combining_acute", "e\u0301x", {"e\u0301", "x"}},
                    GraphemeCase{"family_zwj", "👨‍👩‍👧a", {"👨‍👩‍👧", "a"}},
                    GraphemeCase{"flags", "🇮🇱🇺🇸", {"🇮🇱", "🇺🇸"}},
                    GraphemeCase{"skin_tone", "👍🏽!", {"👍🏽", "!"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Text, GraphemeSliceRanges) {
  const std::string s = "a👨‍👩‍👧בּc";
  EXPECT_EQ(grapheme_slice(s, 1), "👨‍👩‍👧בּc");
  EXPECT_EQ(grapheme_slice(s, 1, 3), "👨‍👩‍👧בּ");
  EXPECT_EQ(grapheme_slice(s, 2, 100), "בּc");
  EXPECT_EQ(grapheme_slice(s, 4), "");
  EXPECT_EQ(grapheme_slice(s, 9), "");
  EXPECT_EQ(grapheme_slice(s, 3, 1), "");
  EXPECT_EQ(grapheme_count("\xFF\xFE" "a"), 3u);
}

TEST(Text, Utf16OffsetsCountSurrogatePairsAsTwo) {
  const std::string s = "a😀ב😀";
  EXPECT_EQ(to_u16(s), u"a😀ב😀");
  EXPECT_EQ(u16_length(s), 6u);
  // UTF-16 offset -> code point index: the middle of a pair rounds down; past the end clamps.
  const std::size_t cps[] = {0, 1, 1, 2, 3, 3, 4, 4};
  for (std::size_t u = 0; u < std::size(cps); ++u) EXPECT_EQ(u16_to_cp(s, u), cps[u]) << u;
  const std::size_t units[] = {0, 1, 3, 4, 6, 6};
  for (std::size_t i = 0; i < std::size(units); ++i) EXPECT_EQ(cp_to_u16(s, i), units[i]) << i;
}

TEST(Text, LoneSurrogatesFromUtf16BecomeReplacementCharacters) {
  const std::u16string lone{u'a', 0xD83D, u'b', 0xDE00};
  EXPECT_EQ(from_u16(lone), "a�b�");
  EXPECT_EQ(from_u16(u"😀"), "😀");
}

struct CaseCase {
  std::string in, lower, upper, folded;
};

TEST(Text, CaseMappingFollowsUnicodeFullMappings) {
  const CaseCase cases[] = {
      {"Hello, World", "hello, world", "HELLO, WORLD", "hello, world"},
      {"Straße", "straße", "STRASSE", "strasse"},
      {"ΣΑΣ", "σας", "ΣΑΣ", "σασ"},  // final sigma in lower, not in folding
      {"İ", "i̇", "İ", "i̇"},
      {"ﬁ", "ﬁ", "FI", "fi"},
      {"שלום Abc", "שלום abc", "שלום ABC", "שלום abc"},
      {"A\xFF", "a�", "A�", "a�"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lower(c.in), c.lower) << c.in;
    EXPECT_EQ(upper(c.in), c.upper) << c.in;
    EXPECT_EQ(casefold(c.in), c.folded) << c.in;
  }
}

TEST(Text, CharacterClassesMatchTheDynamicLanguage) {
  struct Row {
    char32_t c;
    bool space, alpha, digit, alnum;
  };
  const Row rows[] = {
      {U' ', true, false, false, false},      {U'\t', true, false, false, false},
      {0x1C, true, false, false, false},      {0x85, true, false, false, false},
      {0xA0, true, false, false, false},      {0x3000, true, false, false, false},
      {0x2028, true, false, false, false},    {0x200B, false, false, false, false},
      {U'a', false, true, false, true},       {U'_', false, false, false, false},
      {U'ש', false, true, false, true},       {0x05B8, false, false, false, false},  // a point (Mn)
      {U'7', false, false, true, true},       {0x0663, false, false, true, true},    // Arabic-Indic 3
      {0x00B2, false, false, true, true},     {0x00BD, false, false, false, true},   // ² and ½
      {U'😀', false, false, false, false},     {0xFFFD, false, false, false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(is_space(r.c), r.space) << std::hex << static_cast<unsigned>(r.c);
    EXPECT_EQ(is_alpha(r.c), r.alpha) << std::hex << static_cast<unsigned>(r.c);
    EXPECT_EQ(is_digit(r.c), r.digit) << std::hex << static_cast<unsigned>(r.c);
    EXPECT_EQ(is_alnum(r.c), r.alnum) << std::hex << static_cast<unsigned>(r.c);
  }
  EXPECT_TRUE(is_hebrew_letter(U'א'));
  EXPECT_TRUE(is_hebrew_letter(U'ת'));
  EXPECT_FALSE(is_hebrew_letter(0x05B8));
  EXPECT_FALSE(is_hebrew_letter(0x05F0));
}

TEST(Text, StripUsesUnicodeWhiteSpace) {
  EXPECT_EQ(strip("  \u00a0שלום עולם\u3000\n"), "שלום עולם");
  EXPECT_EQ(strip("x\u200by"), "x\u200by");
  EXPECT_EQ(lstrip(" \ta b "), "a b ");
  EXPECT_EQ(rstrip(" a b \x1f"), " a b");
  EXPECT_EQ(strip(" \n "), "");
  EXPECT_EQ(strip(" \xFF "), "�");
  for (std::string_view text : {"  \u00a0שלום עולם\u3000\n", "x\u200by", " \n ", "", "a", " \ta b \x1f"}) {
    const std::string_view kept = stripped(text);
    EXPECT_EQ(kept, strip(text)) << text;
    EXPECT_TRUE(kept.empty() || (kept.data() >= text.data() && kept.end() <= text.end())) << text;
  }
  EXPECT_EQ(strip_chars("..שלום!?.", ".?!"), "שלום");
  EXPECT_EQ(strip_chars("😀a😀", "😀"), "a");
  EXPECT_EQ(strip_chars("abc", ""), "abc");
}

TEST(Text, SplittingAndJoining) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_ws("\u2003a b\u2028c\u0085d"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(split_ws("\x1c a \x1f"), V{"a"});
  EXPECT_EQ(split_ws(" \t "), V{});
  EXPECT_EQ(split("a,,b,", ","), (V{"a", "", "b", ""}));
  EXPECT_EQ(split("", ","), V{""});
  EXPECT_EQ(split("שלום::עולם", "::"), (V{"שלום", "עולם"}));
  EXPECT_EQ(join({"a", "", "ב"}, ", "), "a, , ב");
  EXPECT_EQ(join({}, ", "), "");
  EXPECT_EQ(join(split("a b c", " "), "-"), "a-b-c");
}

TEST(Text, ReplaceAll) {
  EXPECT_EQ(replace_all("aaa", "a", "bb"), "bbbbbb");
  EXPECT_EQ(replace_all("aaaa", "aa", "a"), "aa");
  EXPECT_EQ(replace_all("שלום עולם", "ו", "וו"), "שלוום עוולם");
  EXPECT_EQ(replace_all("abc", "x", "y"), "abc");
  // An empty pattern puts the replacement around every code point, never inside one.
  EXPECT_EQ(replace_all("a😀", "", "-"), "-a-😀-");
  EXPECT_EQ(replace_all("", "", "-"), "-");
}

TEST(Text, IcuBackedCallsRunOnManyThreadsAtOnce) {
  const std::string s = "שָׁלוֹם 👨‍👩‍👧 Straße ";
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(8);
  std::vector<std::string> folded(8);
  for (std::size_t t = 0; t < counts.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        counts[t] = grapheme_count(s);
        folded[t] = casefold(grapheme_prefix(s, 8));
      }
    });
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < counts.size(); ++t) {
    EXPECT_EQ(counts[t], 14u);
    EXPECT_EQ(folded[t], "שָׁלוֹם 👨‍👩‍👧 s");
  }
}

}  // namespace
}  // namespace base::text
