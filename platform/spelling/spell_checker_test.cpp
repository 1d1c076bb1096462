#include "platform/spelling/spell_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/text.h"
#include "platform/desktop/run_loop.h"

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

// On the main thread one call's questions about a word share its ranking: each word and
// language still gets its own answers, the same as asked one at a time off the main thread.
TEST(SpellChecker, QuestionsInOneMainThreadCallAnswerEachWordAsAlone) {
  const std::string slip = "\u05E9\u05DC\u05D5\u05DE";
  const std::vector<std::tuple<std::string, std::string>> asked = {
      {"teh", "en"}, {"recieve", "en"}, {"teh", "en"}, {slip, "he"}, {"Teh", "en"}};
  using Answers = std::pair<std::optional<std::string>, std::vector<std::string>>;
  auto ask = [&] {
    std::vector<Answers> out;
    for (const auto& [word, language] : asked) {
      const NSRange range{0, long(base::text::u16_length(word))};
      auto fix = correction(range, word, language);
      out.push_back({fix, guesses(range, word, language)});
    }
    return out;
  };
  const std::vector<Answers> apart = ask();
  std::vector<Answers> together;
  main_run_loop().perform([&] { together = ask(); });
  main_run_loop().run_pending();  // this thread, as the main thread
  EXPECT_EQ(together, apart);
  EXPECT_EQ(together[1].first, "receive");
  EXPECT_EQ(together[4].first, "The");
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

// The corrections made without asking, one table per language, named by the kind of slip.
struct FixCase {
  std::string name, language, typed;
  std::optional<std::string> fixed;
};

class Corrections : public ::testing::TestWithParam<FixCase> {};

TEST_P(Corrections, FixTheSlipAndOfferItFirst) {
  const auto& c = GetParam();
  const NSRange whole{0, long(base::text::u16_length(c.typed))};
  EXPECT_EQ(correction(whole, c.typed, c.language), c.fixed);
  if (c.fixed) {
    auto offered = guesses(whole, c.typed, c.language);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), *c.fixed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    English, Corrections,
    ::testing::Values(
        FixCase{"SwappedNeighbours", "en", "jsut", "just"},
        FixCase{"LetterTypedTwoPlacesLate", "en", "thigsn", "things"},
        FixCase{"LetterTypedTwoPlacesEarly", "en", "kwno", "know"},
        FixCase{"NeighbourKey", "en", "hwllo", "hello"},
        FixCase{"DoubledLetter", "en", "comming", "coming"},
        FixCase{"UndoubledLetter", "en", "tommorow", "tomorrow"},
        // A first letter is rarely wrong: not "vomited".
        FixCase{"UndoubledNotTheFirstLetter", "en", "comited", "committed"},
        FixCase{"VowelForVowel", "en", "seperate", "separate"},
        FixCase{"SwappedVowels", "en", "acheive", "achieve"},
        // Not "wired", a commoner slip's swap of neighbours but a rarer word.
        FixCase{"SwappedVowelsAgainstAFingersSwap", "en", "wierd", "weird"},
        FixCase{"UnstressedVowel", "en", "visable", "visible"},
        FixCase{"UnstressedVowelInAnEnding", "en", "independant", "independent"},
        // Not "calculated", a neighbouring key's slip.
        FixCase{"VowelBeforeR", "en", "calculater", "calculator"},
        // Not "intentional", a vowel left out.
        FixCase{"RLeftOutAfterAVowel", "en", "intenational", "international"},
        // Not "tornadoes": an e written after the word, as a silent one.
        FixCase{"SilentEAdded", "en", "tornadoe", "tornado"},
        FixCase{"AffixFileReplacement", "en", "enuff", "enough"},
        FixCase{"SoundsAlikeTwoEditsAway", "en", "definately", "definitely"},
        FixCase{"VowelLeftOut", "en", "beautful", "beautiful"},
        FixCase{"LettersThatSoundAlike", "en", "lisense", "license"},
        // The frequency list counts "didn" and "t" apart; the contraction ranks as both.
        FixCase{"ContractionApostrophe", "en", "didnt", "didn't"},
        FixCase{"CapitalKept", "en", "Seperate", "Separate"},
        // A regular ending on a word whose past or plural is irregular.
        FixCase{"RegularPastOfAnIrregularVerb", "en", "teached", "taught"},
        FixCase{"RegularPastOnAnIrregularPast", "en", "lefted", "left"},
        FixCase{"RegularPluralOfAnIrregularNoun", "en", "funguses", "fungi"},
        FixCase{"RegularPluralOnAnIrregularPlural", "en", "criterias", "criteria"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Hebrew, Corrections,
    ::testing::Values(
        FixCase{"FinalMem", "he", "\u05E9\u05DC\u05D5\u05DE", "\u05E9\u05DC\u05D5\u05DD"},
        FixCase{"FinalKaf", "he", "\u05DE\u05DC\u05DB", "\u05DE\u05DC\u05DA"},
        FixCase{"FinalNun", "he", "\u05E9\u05D5\u05DC\u05D7\u05E0", "\u05E9\u05D5\u05DC\u05D7\u05DF"},
        FixCase{"TetForTav", "he", "\u05D8\u05DC\u05DE\u05D9\u05D3", "\u05EA\u05DC\u05DE\u05D9\u05D3"},
        FixCase{"TetForTavAfterAPrefix", "he", "\u05D5\u05D8\u05DC\u05DE\u05D9\u05D3",
                "\u05D5\u05EA\u05DC\u05DE\u05D9\u05D3"},
        FixCase{"SamekhForShin", "he", "\u05D3\u05D1\u05E1", "\u05D3\u05D1\u05E9"},
        FixCase{"VavForBet", "he", "\u05E8\u05D5\u05D5\u05D5\u05D8", "\u05E8\u05D5\u05D1\u05D5\u05D8"}),
    [](const auto& info) { return info.param.name; });

// Slips whose fix is among the first three guesses, though not clear enough to make unasked.
struct GuessCase {
  std::string name, language, typed, first;
};

TEST(SpellChecker, FixAmongTheFirstThreeGuesses) {
  for (const auto& c : std::vector<GuessCase>{
           // Letters that sound alike: כ for ח, ק for כ, א for ע.
           {"KafForHet", "he", "\u05D0\u05DB\u05D5\u05EA", "\u05D0\u05D7\u05D5\u05EA"},
           {"AlefForAyin", "he", "\u05D0\u05DB\u05E9\u05D9\u05D5", "\u05E2\u05DB\u05E9\u05D9\u05D5"},
           // Defective spelling: a י or a ו left out.
           {"YodLeftOut", "he", "\u05EA\u05E7\u05D5\u05DF", "\u05EA\u05D9\u05E7\u05D5\u05DF"},
           {"VavLeftOut", "he", "\u05E2\u05D9\u05EA\u05DF", "\u05E2\u05D9\u05EA\u05D5\u05DF"},
       }) {
    const NSRange whole{0, long(base::text::u16_length(c.typed))};
    auto offered = guesses(whole, c.typed, c.language);
    offered.resize(std::min<std::size_t>(offered.size(), 3));
    EXPECT_NE(std::find(offered.begin(), offered.end(), c.first), offered.end()) << c.name;
  }
}

// English slips whose fix leads the guesses though a commoner word is as few edits away.
TEST(SpellChecker, FirstGuessOfAnEnglishSlip) {
  using Case = std::tuple<std::string, std::string, std::string>;  // kind, typed, first guess
  for (const auto& [kind, typed, first] : std::vector<Case>{
           {"sounds as typed, one edit away", "exerpt", "excerpt"},  // not "except"
           {"sounds as typed, one edit away", "fourty", "forty"},    // not "fourth"
           {"a letter left out", "contigent", "contingent"},        // not "continent"
           {"a word, not a name, in small letters", "blaim", "blame"},  // not "Blair"
           {"a word, not its possessive", "aircrafts", "aircraft"},  // not "aircraft's"
           {"a contraction ranked as its parts", "wasnt", "wasn't"},  // not "want"
           {"an ending typed on purpose", "ministery", "ministry"},      // not "minister"
           {"an ending typed on purpose", "ancestory", "ancestry"},      // not "ancestor"
           {"letters swapped across one", "revelant", "relevant"},       // not "revenant"
       }) {
    const NSRange whole{0, long(base::text::u16_length(typed))};
    auto offered = guesses(whole, typed, "en");
    ASSERT_FALSE(offered.empty()) << kind;
    EXPECT_EQ(offered.front(), first) << kind;
  }
}

TEST(SpellChecker, WordsNeverChanged) {
  for (const auto& [language, word] : std::vector<std::pair<std::string, std::string>>{
           {"en", "the"},            // a word the dictionary accepts
           {"en", "Yagur"},          // a delivered name the dictionary lacks
           {"en", "TEH"},            // capitals throughout
           {"en", "teh2"},           // digits
           {"en", "paris"},          // the same letters as a word, in other capitals
           {"he", "\u05D1\u05D1\u05E7\u05E9\u05D4"},  // בבקשה, a Hebrew word
       }) {
    const NSRange whole{0, long(base::text::u16_length(word))};
    EXPECT_EQ(correction(whole, word, language), std::nullopt) << word;
  }
  EXPECT_TRUE(guesses({0, 3}, "the", "en").empty());
}

// The only form near a word may still be far from it: offered, never put in its place.
TEST(SpellChecker, ALoneFarFormIsOnlyGuessed) {
  const std::string typed = "pseudononymous";  // two letters too many, and a rare word
  const NSRange whole{0, long(base::text::u16_length(typed))};
  EXPECT_EQ(correction(whole, typed, "en"), std::nullopt);
  EXPECT_EQ(guesses(whole, typed, "en"), std::vector<std::string>{"pseudonymous"});
}

// A long word with no likely form two edits away is searched a third edit out: what that
// finds leads the guesses, and is put in place of the word unasked only when no other form
// comes near it; a nearer, less likely form is then not put there either ("restraint" for
// "resteraunt").
TEST(SpellChecker, AFormThreeEditsAwayIsMadeOnlyByAWideLead) {
  for (const auto& [typed, first, made] :
       std::vector<std::tuple<std::string, std::string, bool>>{
           {"nessecary", "necessary", true},
           {"ocassionaly", "occasionally", true},
           {"maintainence", "maintenance", false},  // "maintained" comes near
           {"resteraunt", "restaurant", false},   // "restraint" comes nearer
       }) {
    const NSRange whole{0, long(base::text::u16_length(typed))};
    const auto offered = guesses(whole, typed, "en");
    ASSERT_FALSE(offered.empty()) << typed;
    EXPECT_EQ(offered.front(), first) << typed;
    EXPECT_EQ(correction(whole, typed, "en"), made ? std::optional(first) : std::nullopt)
        << typed;
  }
}

// Both lead their next guess by about the same: "church", a common word one letter from
// "chuch", is put in place of the slip; "calculator", two letters from "calulater" and
// rarer, is only offered.
TEST(SpellChecker, AFarRareFormNeedsAWiderLeadThanACommonNearOne) {
  for (const auto& [typed, first, next, made] :
       std::vector<std::tuple<std::string, std::string, std::string, bool>>{
           {"chuch", "church", "such", true},
           {"calulater", "calculator", "calculated", false},
       }) {
    const NSRange whole{0, long(base::text::u16_length(typed))};
    auto offered = guesses(whole, typed, "en");
    offered.resize(std::min<std::size_t>(offered.size(), 2));
    EXPECT_EQ(offered, (std::vector<std::string>{first, next})) << typed;
    EXPECT_EQ(correction(whole, typed, "en"), made ? std::optional(first) : std::nullopt)
        << typed;
  }
}

// The next form may trail the first by more than the margin while the few after it, taken
// together, come near: "vel" is offered for "vell", not put in its place, with "veil",
// "veal" and "fell" close behind.
TEST(SpellChecker, SeveralNearRivalsTogetherKeepAFormFromBeingMade) {
  EXPECT_EQ(correction({0, 4}, "vell", "en"), std::nullopt);
  auto offered = guesses({0, 4}, "vell", "en");
  offered.resize(std::min<std::size_t>(offered.size(), 4));
  EXPECT_EQ(offered, (std::vector<std::string>{"vel", "veil", "veal", "fell"}));
}

// A verb with an irregular past and an irregular participle: either may be meant.
TEST(SpellChecker, BothIrregularFormsOfAVerbAreOfferedNeitherMade) {
  auto offered = guesses({0, 8}, "shrinked", "en");
  offered.resize(std::min<std::size_t>(offered.size(), 3));
  for (const char* form : {"shrank", "shrunk"})
    EXPECT_NE(std::find(offered.begin(), offered.end(), form), offered.end()) << form;
  EXPECT_EQ(correction({0, 8}, "shrinked", "en"), std::nullopt);
}

// Two fixes as likely as each other: no correction, and both are offered.
TEST(SpellChecker, NoCorrectionWithoutAClearLead) {
  for (const auto& [language, typed, one, other] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"en", "gril", "girl", "grill"},
           // ק for כ or ת for ט: each one letter that sounds alike.
           {"he", "\u05E7\u05EA\u05D1", "\u05DB\u05EA\u05D1", "\u05E7\u05D8\u05D1"}}) {
    const NSRange whole{0, long(base::text::u16_length(typed))};
    EXPECT_EQ(correction(whole, typed, language), std::nullopt) << typed;
    auto offered = guesses(whole, typed, language);
    ASSERT_GE(offered.size(), 2u) << typed;
    std::vector<std::string> first_two(offered.begin(), offered.begin() + 2);
    std::sort(first_two.begin(), first_two.end());
    std::vector<std::string> expected{one, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(first_two, expected) << typed;
  }
}

}  // namespace
}  // namespace platform::spell
