#include "platform/spell_checker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::spell {
namespace {

struct CheckCase {
  std::string name, text;
  long start;
  std::string language;
  NSRange expected;
};

class CheckSpelling : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckSpelling, FindsTheFirstMisspelledWordInUtf16Units) {
  const auto& c = GetParam();
  EXPECT_EQ(check_spelling(c.text, c.start, c.language), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckSpelling,
    ::testing::Values(
        CheckCase{"EnglishSlip", "I cna go", 0, "en", {2, 3}},
        CheckCase{"AfterAnEmoji", "\U0001F600 teh cat", 0, "en", {3, 3}},
        CheckCase{"FromAStartPastTheFirst", "teh and teh", 4, "en", {8, 3}},
        CheckCase{"StartCountsUtf16", "\U0001F600\U0001F600 so teh", 4, "en", {8, 3}},
        CheckCase{"Apostrophe", "don't stop", 0, "en", {NOT_FOUND, 0}},
        CheckCase{"NumbersAreNotWords", "it is 1234 now", 0, "en", {NOT_FOUND, 0}},
        CheckCase{"AllRight", "The cat sat on the mat.", 0, "en", {NOT_FOUND, 0}},
        CheckCase{"HebrewRight", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 0, "he",
                  {NOT_FOUND, 0}},
        CheckCase{"HebrewSlipAfterEmoji",
                  "\U0001F44B \u05E9\u05DC\u05D5\u05D5\u05D5\u05DD", 0, "he", {3, 6}},
        CheckCase{"LanguageWithoutDictionary", "zzqx", 0, "fr", {NOT_FOUND, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(SpellChecker, GuessesAndTheCorrectionOfASlip) {
  auto found = guesses({2, 3}, "I cna go", "en");
  EXPECT_NE(std::find(found.begin(), found.end(), "can"), found.end());
  EXPECT_EQ(correction({0, 3}, "teh", "en"), "the");
  EXPECT_EQ(correction({0, 3}, "Teh", "en"), "The");
  EXPECT_EQ(correction({0, 3}, "the", "en"), std::nullopt);
  EXPECT_EQ(correction({0, 9}, "qzxwvbnmk", "en"), std::nullopt);
  // The word's range is read in UTF-16 units, past an emoji.
  EXPECT_EQ(correction({3, 3}, "\U0001F600 teh", "en"), "the");
  // Hebrew: a final letter typed in the middle form.
  const std::string shalom = "\u05E9\u05DC\u05D5\u05DD", slip = "\u05E9\u05DC\u05D5\u05DE";
  auto hebrew = guesses({0, 4}, slip, "he");
  EXPECT_NE(std::find(hebrew.begin(), hebrew.end(), shalom), hebrew.end());
  EXPECT_EQ(correction({0, 4}, slip, "he"), shalom);
}

TEST(SpellChecker, CompletionsPerLanguageCommonestFirst) {
  auto english = completions({0, 4}, "hell", "en");
  ASSERT_FALSE(english.empty());
  EXPECT_EQ(english.front(), "hello");
  for (const auto& w : english) EXPECT_EQ(w.rfind("hell", 0), 0u) << w;  // no names
  EXPECT_EQ(completions({0, 4}, "Hell", "en").front(), "Hello");
  auto hebrew = completions({0, 3}, "\u05E9\u05DC\u05D5", "he");
  EXPECT_NE(std::find(hebrew.begin(), hebrew.end(), "\u05E9\u05DC\u05D5\u05DD"), hebrew.end());
  EXPECT_TRUE(completions({0, 0}, "", "en").empty());
  EXPECT_TRUE(completions({0, 4}, "hell", "fr").empty());
}

TEST(SpellChecker, ScriptedAnswersStandForAQuestionInContext) {
  const std::string text = "I went their yesterday";
  sim::script(text, {7, 5}, "en", {.guesses = std::vector<std::string>{"there", "theirs"},
                                   .correction = std::optional<std::string>("there")});
  EXPECT_EQ(guesses({7, 5}, text, "en"), (std::vector<std::string>{"there", "theirs"}));
  EXPECT_EQ(correction({7, 5}, text, "en"), "there");
  // Another range of the same text is the dictionary's.
  EXPECT_EQ(correction({0, 1}, text, "en"), std::nullopt);
  sim::reset_spelling();
  EXPECT_EQ(correction({7, 5}, text, "en"), std::nullopt);
}

}  // namespace
}  // namespace platform::spell
