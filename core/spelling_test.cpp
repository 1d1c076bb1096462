#include "core/spelling.h"

#include <gtest/gtest.h>

#include <map>

#include "base/text.h"
#include "core/typing_test_fixture.h"

namespace core::test {
namespace {

using Guesses = std::map<std::string, Texts>;
using Corrections = std::map<std::string, std::string>;

class SpellingTest : public TypingTest {
 protected:
  // A spell checker that knows the given words; the word is cut out of its surroundings.
  void checker(Corrections corrections, Guesses guesses = {}) {
    auto cut = [](const std::string& text, long start, long length) {
      return base::text::slice(text, start, start + length);
    };
    fake->script<std::optional<std::string>(const std::string&, const long&, const long&,
                                            const std::string&)>(
        Op::correction_in_context,
        [=](const std::string& text, const long& start, const long& length, const std::string&) {
          auto it = corrections.find(cut(text, start, length));
          return it == corrections.end() ? std::optional<std::string>() : it->second;
        });
    fake->script<Texts(const std::string&, const long&, const long&, const std::string&)>(
        Op::guesses_in_context,
        [=](const std::string& text, const long& start, const long& length, const std::string&) {
          auto it = guesses.find(cut(text, start, length));
          return it == guesses.end() ? Texts{} : it->second;
        });
    fake->restore(Op::guesses);
    fake->restore(Op::correction);
    fake->script<Texts(const std::string&, const std::string&)>(
        Op::guesses, [=](const std::string& word, const std::string&) {
          auto it = guesses.find(word);
          return it == guesses.end() ? Texts{} : it->second;
        });
    fake->script<std::optional<std::string>(const std::string&, const std::string&)>(
        Op::correction, [=](const std::string& word, const std::string&) {
          auto it = corrections.find(word);
          return it == corrections.end() ? std::optional<std::string>() : it->second;
        });
  }
  void dictionary(std::vector<std::string> words) {
    save_config({{"dictionary", words}});
  }
};

struct FixCase {
  const char* name;
  const char* text;
  bool sent;
  std::optional<std::string> fixed;
};

class LoneI : public SpellingTest, public ::testing::WithParamInterface<FixCase> {};

TEST_P(LoneI, BecomesCapitalOnlyAsAWordOfItsOwn) {
  EXPECT_EQ(fix_spelling(GetParam().text, GetParam().sent), GetParam().fixed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoneI,
    ::testing::Values(FixCase{"alone", "i ", false, "I "},
                      FixCase{"contraction", "so i'm, ", false, "so I'm, "},
                      FixCase{"inside_a_word", "hi ", false, std::nullopt},
                      FixCase{"no_space_yet", "so i", false, std::nullopt},
                      FixCase{"return_follows", "so i", true, "so I"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellingTest, LoneIInTheDictionaryStaysSmall) {
  dictionary({"i"});
  EXPECT_EQ(fix_spelling("i "), std::nullopt);
}

TEST_F(SpellingTest, NamesTakeTheirCapitalsUnlessTypedOtherwise) {
  EXPECT_EQ(proper_case("we met in rosh pina "), "we met in Rosh Pina ");
  EXPECT_EQ(proper_case("we met in ROSH pina "), std::nullopt);
  EXPECT_EQ(proper_case("dana, "), "Dana, ");
  EXPECT_EQ(proper_case("Dana "), std::nullopt);

  write_file(dir / "names.txt", "Dana\n");
  use_fixture();
  dictionary({"Apple", "MacBook"});
  EXPECT_EQ(proper_case("an apple "), std::nullopt);
  EXPECT_EQ(proper_case("my macbook "), "my MacBook ");

  save_config({{"auto_capitalize", false}});
  EXPECT_EQ(proper_case("my macbook "), std::nullopt);
}

TEST_F(SpellingTest, SentenceStartTakesACapitalUnlessAfterAnAbbreviation) {
  EXPECT_EQ(capitalize_start("hello. world "), "hello. World ");
  EXPECT_EQ(capitalize_start("hello "), "Hello ");
  // Punctuation after the first word ends it as a space does.
  EXPECT_EQ(capitalize_start("hello. "), "Hello. ");
  EXPECT_EQ(capitalize_start("hello, world "), "Hello, world ");
  EXPECT_EQ(capitalize_start("what?\n"), "What?\n");
  EXPECT_EQ(capitalize_start("(yes) "), "(Yes) ");
  EXPECT_EQ(capitalize_start("google.com "), std::nullopt);
  EXPECT_EQ(capitalize_start("hello."), std::nullopt);  // not yet ended by a space
  EXPECT_EQ(capitalize_start("first line\nsecond "), "first line\nSecond ");
  EXPECT_EQ(capitalize_start("e.g. world "), std::nullopt);
  EXPECT_EQ(capitalize_start("Dr. smith "), std::nullopt);
  EXPECT_EQ(capitalize_start("Hello world "), std::nullopt);
  dictionary({"zorvik"});
  EXPECT_EQ(capitalize_start("zorvik "), std::nullopt);
}

TEST_F(SpellingTest, LastWordRespelledByTheChecker) {
  checker({{"wrold", "world"}});
  EXPECT_EQ(fix_spelling("hello wrold "), "hello world ");
  EXPECT_EQ(fix_spelling("hello wrold, "), "hello world, ");
  // The spell checker was asked about the word in its sentence.
  auto asked = fake->calls_of("correction_in_context").back();
  EXPECT_EQ(asked[0], "hello wrold, ");
  EXPECT_EQ(asked[1], 6);
  EXPECT_EQ(asked[2], 5);
}

TEST_F(SpellingTest, WordsTheRulesNeverRespell) {
  checker({{"jhon", "john"}, {"tpyo", "typo"}, {"NASA", "Nasa"}, {"ab", "an"}, {"akuo", "akin"}});
  for (const char* text : {"@jhon ", "#tpyo ", "NASA ", "ab ", "akuo "})
    EXPECT_EQ(fix_spelling(text), std::nullopt) << text;
  dictionary({"tpyo"});
  EXPECT_EQ(fix_spelling("tpyo "), std::nullopt);
}

TEST_F(SpellingTest, HebrewSlipsAndFinalForms) {
  EXPECT_EQ(fix_spelling("כם "), "גם ");
  EXPECT_EQ(fix_spelling("שלומ "), "שלום ");
  EXPECT_EQ(fake->count("correction_in_context"), 0);
  EXPECT_EQ(fake->count("correction"), 0);
}

TEST_F(SpellingTest, HebrewCorrectionKeptOnlyWhenRealHebrew) {
  checker({{"שלוו", "שלום"}, {"בייט", "בייטט"}});
  EXPECT_EQ(fix_spelling("שלוו "), "שלום ");
  EXPECT_EQ(fix_spelling("בייט "), std::nullopt);
}

TEST_F(SpellingTest, AnOrdinaryWordTakesTheNamesCapitalFromTheGuesses) {
  checker({}, {{"paris", {"Paris", "pairs"}}});
  EXPECT_EQ(fix_spelling("to paris "), "to Paris ");
  save_config({{"auto_capitalize", false}});
  EXPECT_EQ(fix_spelling("to paris "), std::nullopt);
}

TEST_F(SpellingTest, WithoutInContextOperationsThePlainOnesAreAsked) {
  checker({{"wrold", "world"}});
  fake->lack(Op::correction_in_context);
  fake->lack(Op::guesses_in_context);
  EXPECT_EQ(fix_spelling("hello wrold "), "hello world ");
  EXPECT_EQ(fake->calls_of("correction").back(), base::Json::array({"wrold", "en"}));
  EXPECT_EQ(fake->count("correction_in_context"), 0);
}

TEST_F(SpellingTest, TheModelChoosesAmongConfusableWordsAndReadsTheChatOnlyThen) {
  checker({});
  int fetched = 0;
  Above above = [&] {
    ++fetched;
    return std::string("are you coming?");
  };
  fake->script<std::optional<std::string>(const std::string&, const long&, const long&,
                                          const std::string&, const Texts&, const std::string&)>(
      Op::contextual_spelling_choice,
      [](const std::string&, const long&, const long&, const std::string&, const Texts& c,
         const std::string&) { return std::optional<std::string>(c.back()); });
  auto answer = detail::_spelling_in_context("correction", "Their", "en", "Their is a cat.", 0,
                                             above, true);
  EXPECT_EQ(answer.correction, "There");
  EXPECT_EQ(fetched, 1);
  auto call = fake->calls_of("contextual_spelling_choice").back();
  EXPECT_EQ(call[4], base::Json::array({"Their", "There"}));
  EXPECT_EQ(call[5], "are you coming?");

  // Nothing after the word and no sentence end: the model is not asked.
  fake->forget_calls();
  detail::_spelling_in_context("correction", "their", "en", "so their", 3, above, false);
  EXPECT_EQ(fake->count("contextual_spelling_choice"), 0);
  EXPECT_EQ(fetched, 1);
}

TEST_F(SpellingTest, EarlierWordFixedOnceTwoWordsFollowIt) {
  checker({});
  fake->script<std::optional<std::string>(const std::string&, const long&, const long&,
                                          const std::string&, const Texts&, const std::string&)>(
      Op::contextual_spelling_choice,
      [](const std::string&, const long&, const long&, const std::string&, const Texts& c,
         const std::string&) { return std::optional<std::string>(c.back()); });
  write_file(dir / "words.txt", std::string(FIXTURE_ENGLISH) + "meat\n");
  use_fixture();
  EXPECT_EQ(fix_previous_spelling("we meat the", std::nullopt, {}), std::nullopt);
  EXPECT_EQ(fix_previous_spelling("so we meat the cat", std::nullopt, {}), "so we meet the cat");
  fake->lack(Op::contextual_spelling_choice);
  EXPECT_EQ(fix_previous_spelling("so we meat the cat", std::nullopt, {}), std::nullopt);
}

TEST_F(SpellingTest, SentenceCheckAllowsSpellingButRefusesRewrites) {
  auto model = [&](std::string answer) {
    fake->script<std::optional<std::string>(const std::string&, const std::string&)>(
        Op::sentence_spelling,
        [answer](const std::string&, const std::string&) { return std::optional<std::string>(answer); });
  };
  model("we meet their cat.");
  EXPECT_EQ(fix_sentence("we meat their cat. ", false), "we meet their cat. ");
  EXPECT_EQ(fake->calls_of("sentence_spelling").back()[0], "we meat their cat.");
  EXPECT_EQ(fix_sentence("we meat their cat", false), std::nullopt);  // not ended yet
  model("we meet their cat");
  EXPECT_EQ(fix_sentence("we meat their cat", true), "we meet their cat");

  model("we meet there cats.");
  EXPECT_EQ(fix_sentence("we meat their cat. ", false), std::nullopt);  // three changes
  model("hullo world cat.");
  EXPECT_EQ(fix_sentence("hello world cat. ", false), std::nullopt);  // a common word replaced
  model("we meet their cat today.");
  EXPECT_EQ(fix_sentence("we meat their cat. ", false), std::nullopt);  // words added
}

TEST_F(SpellingTest, NearMeansOneEditApart) {
  EXPECT_TRUE(detail::_near("recieve", "receive"));
  EXPECT_TRUE(detail::_near("form", "from"));
  EXPECT_TRUE(detail::_near("color", "colour"));
  EXPECT_TRUE(detail::_near("Cat", "cart"));
  EXPECT_FALSE(detail::_near("abc", "cab"));
  EXPECT_FALSE(detail::_near("same", "SAME"));
  EXPECT_FALSE(detail::_near("cat", "carts"));
}

TEST_F(SpellingTest, KeySlipsOfRareWordsOnly) {
  std::string freq = "for\ngot\nhor\n";
  for (int i = 3; i < 19999; ++i) freq += "filler" + std::to_string(i) + "\n";
  freq += "fot\ngor\n";  // ranks 19,999 and 20,000
  write_file(dir / "words_en_freq.txt", freq);
  write_file(dir / "words.txt", std::string(FIXTURE_ENGLISH) + "for\ngot\nhor\nfot\ngor\n");
  use_fixture();
  EXPECT_EQ(detail::_key_slips("gor"), (std::vector<std::string>{"for", "got"}));
  EXPECT_EQ(detail::_key_slips("fot"), std::vector<std::string>{});
  EXPECT_EQ(detail::_KEYS_BESIDE().size(), 47u);
}

TEST_F(SpellingTest, ConfusableWordsOfBothLanguages) {
  write_file(dir / "words_he.txt", std::string(FIXTURE_HEBREW) + "אלך\nילך\n");
  use_fixture();
  EXPECT_EQ(detail::_confused("Their", "Their cat", 0), std::vector<std::string>{"there"});
  EXPECT_EQ(detail::_confused("אם", "אם", 0), std::vector<std::string>{"עם"});
  // The first person's future after "אני".
  EXPECT_EQ(detail::_confused("ילך", "אני ילך", 4), std::vector<std::string>{"אלך"});
  EXPECT_EQ(detail::_confused("ילך", "הוא ילך", 4), std::vector<std::string>{});
}

TEST_F(SpellingTest, MisspellingsIncludeTimePrepositions) {
  auto found = misspellings("see you in Monday");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start, 8);
  EXPECT_EQ(found[0].fixes.front().substr(0, 2), "on");
}

TEST_F(SpellingTest, GrammarSlips) {
  EXPECT_TRUE(detail::_grammar_slip("cat", "cats"));
  EXPECT_TRUE(detail::_grammar_slip("hello", "helloing"));
  EXPECT_FALSE(detail::_grammar_slip("cat", "cta"));
}

TEST_F(SpellingTest, TaggedTokens) {
  EXPECT_TRUE(detail::_tagged("@jhon"));
  EXPECT_TRUE(detail::_tagged("(#tag"));
  EXPECT_FALSE(detail::_tagged("(word"));
  EXPECT_FALSE(detail::_tagged("\"9am"));
}

TEST_F(SpellingTest, UndoneGivesTheChangedWords) {
  EXPECT_EQ(undone("the the ", "the "), (Changed{0, {"the the"}}));
  EXPECT_EQ(undone("teh cat ", "the cat "), (Changed{0, {"teh"}}));
  EXPECT_EQ(undone("so akuo ", "so שלום "), (Changed{3, {"akuo"}}));
  EXPECT_EQ(undone("in rosh pina ", "in Rosh Pina "), (Changed{3, {"rosh pina"}}));
}

TEST_F(SpellingTest, SlipsOfCommonWordsAreNeverLearned) {
  checker({}, {{"teh", {"the", "ten"}}, {"zorvik", {"zorro"}}});
  EXPECT_TRUE(detail::_slip("teh"));
  EXPECT_FALSE(detail::_slip("zorvik"));
  EXPECT_FALSE(detail::_slip("Teh"));
}

TEST_F(SpellingTest, MisspellingsOfAMessage) {
  checker({{"wrold", "world"}}, {{"wrold", {"world", "would", "wold"}}, {"zorvik", {}}});
  auto found = misspellings("the the wrold. There's not need, zorvik");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (Misspelling{0, "the the", {"the"}}));
  EXPECT_EQ(found[1], (Misspelling{8, "wrold", {"world", "would", "wold"}}));
  EXPECT_EQ(found[2], (Misspelling{23, "not need", {"no need"}}));
}

TEST_F(SpellingTest, AThirdRepetitionExtendsTheDoubledWord) {
  auto found = misspellings("so the the the.");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Misspelling{3, "the the the.", {"the."}}));
}

TEST_F(SpellingTest, MenuOfTheLastWordWhenNoFixIsClear) {
  checker({}, {{"wrold", {"world", "would", "wold", "word", "worlds", "wield", "weld", "world"}}});
  auto options = spelling_options("hello wrold ");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->first, "wrold");
  EXPECT_EQ(options->second,
            (std::vector<std::string>{"world", "would", "wold", "word", "worlds", "wield"}));
  EXPECT_EQ(spelling_options("hello wrold cat "), std::nullopt);

  checker({{"wrold", "world"}}, {{"wrold", {"world"}}});
  EXPECT_EQ(spelling_options("hello wrold "), std::nullopt);  // fixed automatically
}

}  // namespace
}  // namespace core::test
