#include "base/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace base {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::string>>;  // code-point start, text

Spans spans(const std::vector<Match>& ms) {
  Spans out;
  for (const auto& m : ms) out.emplace_back(m.start_cp(), m.group());
  return out;
}

std::vector<std::string> words(const Regex& re, std::string_view s) {
  std::vector<std::string> out;
  for (const auto& m : re.find_all(s)) out.push_back(m.group());
  return out;
}

TEST(Regex, WordClassesAndBoundariesAreUnicode) {
  const std::string text = "שלום world, זה test של מילים: אחת-שתיים!";
  using V = std::vector<std::string>;
  EXPECT_EQ(words(Regex(R"(\w+)"), text), (V{"שלום", "world", "זה", "test", "של", "מילים", "אחת", "שתיים"}));
  EXPECT_EQ(words(Regex(R"(\bשל\b)"), text), V{"של"});
  EXPECT_EQ(words(Regex(R"(\w+(?=!))"), text), V{"שתיים"});
  EXPECT_EQ(words(Regex(R"((?<!\S)\w+)"), text).size(), 7u);
  EXPECT_EQ(words(Regex(R"(\d+)"), "٣٤ and 56"), (V{"٣٤", "56"}));
  EXPECT_EQ(words(Regex(R"(\p{Hebrew}+)"), "abc אבג"), V{"אבג"});
}

TEST(Regex, FlagsMapToTheirPcre2Options) {
  EXPECT_TRUE(Regex("σίσυφος", re::IGNORECASE).contains("ΣΊΣΥΦΟΣ"));
  EXPECT_FALSE(Regex("σίσυφος").contains("ΣΊΣΥΦΟΣ"));
  EXPECT_EQ(Regex("^b$", re::MULTILINE).search("a\nb\nc")->start(), 2u);
  EXPECT_FALSE(Regex("^b$").contains("a\nb\nc"));
  EXPECT_TRUE(Regex("a.b", re::DOTALL).contains("a\nb"));
  EXPECT_FALSE(Regex("a.b").contains("a\nb"));
  EXPECT_TRUE(Regex(R"(a \d+  # digits
                        b)",
                    re::VERBOSE)
                  .fullmatch("a12b"));
  EXPECT_TRUE(Regex("(?i)ABC").contains("abc"));
  // `$` also matches before a final line feed, as in the dynamic language.
  EXPECT_EQ(Regex("a$").search("a\n")->start(), 0u);
}

TEST(Regex, SearchMatchAndFullmatchDifferInAnchoring) {
  const Regex re("a|ab");
  EXPECT_EQ(re.search("cab")->group(), "a");
  EXPECT_FALSE(re.match("cab"));
  EXPECT_EQ(re.match("abc")->group(), "a");
  // A full match backtracks into the longer alternative rather than failing.
  EXPECT_EQ(re.fullmatch("ab")->group(), "ab");
  EXPECT_FALSE(re.fullmatch("abc"));
  EXPECT_TRUE(Regex("").fullmatch(""));
}

TEST(Regex, SearchFromAByteOffset) {
  const std::string s = "שלום שלום";
  const Regex word(R"(\w+)");
  const auto second = word.search(s, 1 + s.find(' '));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->start(), s.find(' ') + 1);
  EXPECT_EQ(second->start_cp(), 5u);
  EXPECT_EQ(second->end_cp(), 9u);
  // `^` keeps meaning the start of the subject; lookbehind still sees before the offset.
  EXPECT_FALSE(Regex("^ש").search(s, 2));
  EXPECT_EQ(Regex("(?<= )ש").search(s, 1)->start_cp(), 5u);
  // Past the end behaves as at the end.
  EXPECT_EQ(Regex("$").search(s, 1000)->start(), s.size());
  EXPECT_FALSE(word.search(s, 1000));
}

TEST(Regex, GroupsByNumberAndName) {
  const Regex re(R"((?P<word>\w+)(?:-(?<num>\d+))?(x)?)");
  const auto m = re.search("-- 😀שלום-42 end");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->groups(), 3u);
  EXPECT_EQ(m->group(), "שלום-42");
  EXPECT_EQ(m->group("word"), "שלום");
  EXPECT_EQ(m->group(2), "42");
  EXPECT_TRUE(m->matched("num"));
  EXPECT_FALSE(m->matched(3));
  EXPECT_EQ(m->group(3), "");
  EXPECT_EQ(m->start(3), std::string::npos);
  EXPECT_EQ(m->start_cp(3), std::string::npos);
  EXPECT_FALSE(m->matched("nosuch"));
  EXPECT_FALSE(m->matched(9));
  EXPECT_THROW(m->group("nosuch"), RegexError);
  EXPECT_THROW(m->group(4), RegexError);
  // Positions: bytes and code points ("-- " then the emoji, one code point of four bytes).
  EXPECT_EQ(m->start(), 7u);
  EXPECT_EQ(m->start_cp(), 4u);
  EXPECT_EQ(m->end_cp(), 11u);
  EXPECT_EQ(m->start_cp(2), 9u);
  EXPECT_EQ(m->subject().substr(m->start(1), m->end(1) - m->start(1)), "שלום");
}

struct FindAllCase {
  const char* name;
  const char* pattern;
  std::string subject;
  Spans expected;  // from the dynamic language's finditer
};

class FindAll : public testing::TestWithParam<FindAllCase> {};

TEST_P(FindAll, EmptyMatchesAdvanceLikeFinditer) {
  const auto& c = GetParam();
  EXPECT_EQ(spans(Regex(c.pattern).find_all(c.subject)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAll,
    testing::Values(
        FindAllCase{"word_star", R"(\w*)", "ab שלום😀", {{0, "ab"}, {2, ""}, {3, "שלום"}, {7, ""}, {8, ""}}},
        FindAllCase{"empty_steps_code_points", "", "😀é", {{0, ""}, {1, ""}, {2, ""}}},
        FindAllCase{"empty_after_nonempty", "x*", "axxbx", {{0, ""}, {1, "xx"}, {3, ""}, {4, "x"}, {5, ""}}},
        FindAllCase{"boundaries", R"(\b)", "שלום, world", {{0, ""}, {4, ""}, {6, ""}, {11, ""}}},
        FindAllCase{"multiline_caret", "(?m)^", "a\nb\n", {{0, ""}, {2, ""}, {4, ""}}},
        FindAllCase{"dollar", "$", "a\n", {{1, ""}, {2, ""}}},
        FindAllCase{"no_match", "z", "abc", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SubCase {
  const char* name;
  const char* pattern;
  const char* replacement;
  std::string subject;
  std::string expected;  // from the dynamic language's re.sub
};

class SubTemplate : public testing::TestWithParam<SubCase> {};

TEST_P(SubTemplate, ReadsTemplatesLikeReSub) {
  const auto& c = GetParam();
  EXPECT_EQ(Regex(c.pattern).sub(c.subject, std::string_view(c.replacement)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubTemplate,
    testing::Values(SubCase{"empty_matches", "x*", "-", "abxd", "-a-b--d-"},
                    SubCase{"swap_numbered", R"((\w+) (\w+))", R"(\2 \1)", "שלום עולם", "עולם שלום"},
                    SubCase{"named", R"((?P<w>\w+))", R"(<\g<w>>)", "a bc", "<a> <bc>"},
                    SubCase{"unmatched_group_is_empty", "(a)|(b)", R"([\1\2])", "ab", "[a][b]"},
                    SubCase{"escaped_backslash", "a", R"(\\)", "a", "\\"},
                    SubCase{"newline_escape", "a", R"(x\ny)", "a", "x\ny"},
                    SubCase{"g_form_before_digit", "(a)", R"(\g<1>0)", "aa", "a0a0"},
                    SubCase{"two_digit_group", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", R"(\11\1)", "abcdefghijk",
                            "ka"},
                    SubCase{"other_escapes_kept", "a", R"(\-)", "a", "\\-"},
                    SubCase{"empty_pattern_emoji", "", "-", "😀é", "-😀-é-"},
                    SubCase{"whitespace_runs", R"(\s+)", " ", "a \t b\n\nc", "a b c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regex, SubWithCallbackAndCount) {
  const Regex digits(R"(\d+)");
  const auto doubled = [](const Match& m) { return std::to_string(2 * std::stoi(m.group())); };
  EXPECT_EQ(digits.sub("a1 b22 c3", doubled), "a2 b44 c6");
  EXPECT_EQ(digits.sub("a1 b22 c3", doubled, 2), "a2 b44 c3");
  EXPECT_EQ(digits.sub("a1 b22 c3", std::string_view("#"), 1), "a# b22 c3");
  EXPECT_EQ(digits.sub("none", doubled), "none");
}

TEST(Regex, BadTemplatesThrow) {
  const Regex re("(?<w>a)");
  EXPECT_THROW(re.sub("a", std::string_view(R"(\2)")), RegexError);
  EXPECT_THROW(re.sub("a", std::string_view(R"(\g<nosuch>)")), RegexError);
  EXPECT_THROW(re.sub("a", std::string_view(R"(\g<1)")), RegexError);
  EXPECT_THROW(re.sub("a", std::string_view(R"(\q)")), RegexError);
  EXPECT_THROW(re.sub("a", std::string_view("x\\")), RegexError);
}

struct SplitCase {
  const char* name;
  const char* pattern;
  std::string subject;
  std::size_t maxsplit;
  std::vector<std::string> expected;  // from re.split, with "" where it gives None
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, KeepsGroupsAndSplitsOnEmptyMatches) {
  const auto& c = GetParam();
  EXPECT_EQ(Regex(c.pattern).split(c.subject, c.maxsplit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(
        SplitCase{"plain", R"(\W+)", "Words, words, words.", 0, {"Words", "words", "words", ""}},
        SplitCase{"group_kept", R"((\W+))", "Words, words, words.", 0, {"Words", ", ", "words", ", ", "words", ".", ""}},
        SplitCase{"maxsplit", R"(\W+)", "Words, words, words.", 1, {"Words", "words, words."}},
        SplitCase{"empty_matches", "x*", "axbc", 0, {"", "a", "", "b", "c", ""}},
        SplitCase{"word_boundaries", R"(\b)", "a b", 0, {"", "a", " ", "b", ""}},
        SplitCase{"unmatched_groups", "(x)|(y)", "axbyc", 0, {"a", "x", "", "b", "", "y", "c"}},
        SplitCase{"hebrew_between_letters", R"(\s*)", "שלום עולם", 0,
                  {"", "ש", "ל", "ו", "ם", "", "ע", "ו", "ל", "ם", ""}},
        SplitCase{"lookahead_emoji", "(?=😀)", "a😀b😀", 0, {"a", "😀b", "😀"}},
        SplitCase{"no_match", ",", "abc", 0, {"abc"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regex, IllFormedSubjectsNeverMatchTheirBadBytesAndNeverFail) {
  const std::string s = "ab\xFF" "cd\xE2\x82" "שלום\xC0\x80";
  using V = std::vector<std::string>;
  EXPECT_EQ(words(Regex(R"(\w+)"), s), (V{"ab", "cd", "שלום"}));
  EXPECT_EQ(words(Regex("."), "a\xFF" "b"), (V{"a", "b"}));
  EXPECT_FALSE(Regex("b.c").contains("ab\xFF" "cd"));
  EXPECT_FALSE(Regex("a.c").fullmatch("a\xFF" "c"));
  EXPECT_FALSE(Regex("a.").match("a\xFF"));
  EXPECT_TRUE(Regex("a").match("a\xFF"));
  EXPECT_EQ(Regex(R"(\w+)").sub(s, std::string_view("<$0>")), "<$0>\xFF<$0>\xE2\x82<$0>\xC0\x80");
  EXPECT_EQ(Regex("[^a]+").split("a\xFF" "a", 0), V{"a\xFF" "a"});
  EXPECT_EQ(Regex("b").split("a\xFF" "bc", 0), (V{"a\xFF", "c"}));
  EXPECT_EQ(Regex("").find_all("\xFF\xFF").size(), 3u);
  EXPECT_EQ(Regex("c").search(s, 2)->start(), 3u);      // an offset at a stray byte
  EXPECT_EQ(Regex("ו").search(s, 10)->start_cp(), 8u);  // an offset inside a letter
}

TEST(Regex, BadPatternsThrowRegexError) {
  EXPECT_THROW(Regex("(unclosed"), RegexError);
  EXPECT_THROW(Regex("a{2,1}"), RegexError);
  EXPECT_THROW(Regex("\xFF"), RegexError);
  try {
    Regex("x(");
    FAIL();
  } catch (const RegexError& e) {
    EXPECT_NE(std::string(e.what()).find("x("), std::string::npos) << e.what();
  }
}

TEST(Regex, RunawayBacktrackingThrowsInsteadOfHanging) {
  const Regex re("(a+)+$");
  const std::string subject = std::string(40, 'a') + "b";
  EXPECT_THROW(re.search(subject), RegexError);
  EXPECT_THROW(re.fullmatch(subject), RegexError);
}

TEST(Regex, EscapedTextMatchesItselfLiterally) {
  const std::string samples[] = {"a.b*c?(d)[e]{f}|g^h$i\\j+k-l&m~n#o p\tq\nr/s_t", "שלום (עולם)?", "\\d+ 😀",
                                 "# not a comment"};
  for (const auto& text : samples) {
    EXPECT_TRUE(Regex(regex_escape(text)).fullmatch(text)) << text;
    EXPECT_TRUE(Regex(regex_escape(text), re::VERBOSE).fullmatch(text)) << text;
  }
  EXPECT_EQ(regex_escape("a.b c\t-#&~/é_"), "a\\.b\\ c\\\t\\-\\#\\&\\~/é_");
}

TEST(Regex, OneRegexServesManyThreadsAtOnce) {
  static const Regex re(R"((\w+)@(\w+))");
  std::string subject;
  for (int i = 0; i < 200; ++i) subject += "user" + std::to_string(i) + "@host שלום ";
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(8);
  std::vector<std::string> rewritten(8);
  for (std::size_t t = 0; t < counts.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        counts[t] = re.find_all(subject).size();
        rewritten[t] = re.sub(subject, std::string_view(R"(\2)"));
      }
    });
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < counts.size(); ++t) {
    EXPECT_EQ(counts[t], 200u);
    EXPECT_EQ(rewritten[t], rewritten[0]);
  }
  EXPECT_TRUE(rewritten[0].starts_with("host שלום host")) << rewritten[0].substr(0, 40);
}

TEST(Regex, MovedRegexKeepsWorking) {
  Regex a("(?<n>\\d+)");
  Regex b(std::move(a));
  EXPECT_EQ(b.search("x12")->group("n"), "12");
  Regex c("z");
  c = std::move(b);
  EXPECT_EQ(c.pattern(), "(?<n>\\d+)");
  EXPECT_EQ(c.search("x34")->group("n"), "34");
}

}  // namespace
}  // namespace base
