#include "build_paths.h"
#include "core/lexicon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/typing_test_fixture.h"

namespace core::detail {
namespace {
using test::TypingTest;
using test::write_file;

class LexiconTest : public TypingTest {};

struct WordCase {
  const char* word;
  bool expected;
};

TEST_F(LexiconTest, EnglishWordsAreFoundThroughTheirBase) {
  const WordCase cases[] = {
      {"hello", true},  {"HELLO", true},  {"tries", true},  {"making", true},
      {"can't", true},  {"don't", true},  {"cats", true},   {"updated", true},
      {"is", false},    {"akuo", false},  {"ing", false},   {"'s", false},
      {"hellos's", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(_is_english(c.word), c.expected) << c.word;
}

TEST_F(LexiconTest, HebrewPlausibilityAndRealness) {
  const WordCase plausible[] = {
      {"שלום", true}, {"שלומ", false}, {"םשל", false}, {"ג׳ירפה", true},
      {"צה״ל", true}, {"׳׳", false},  {"shalom", false}, {"שלוםx", false},
  };
  for (const auto& c : plausible) EXPECT_EQ(_hebrew_plausible(c.word), c.expected) << c.word;

  const WordCase real[] = {
      {"שלום", true},   {"הבית", true},   {"ובבית", true}, {"שבית", true},
      {"בבבית", false}, {"אאא", false},   {"שלומ", false}, {"ילד", false},
      {"בדם", true},    {"ודם", true},    {"ום", false},   {"ווובית", false},
  };
  for (const auto& c : real) EXPECT_EQ(_is_hebrew_word(c.word), c.expected) << c.word;
}

TEST_F(LexiconTest, WithoutAHebrewListEveryPlausibleWordIsReal) {
  std::filesystem::remove(dir / "words_he.txt");
  use_fixture();
  EXPECT_TRUE(_is_hebrew_word("שלום"));
  EXPECT_TRUE(_is_hebrew_word("ילד"));
  EXPECT_FALSE(_is_hebrew_word("שלומ"));
  EXPECT_FALSE(_is_hebrew_word("אאא"));
}

TEST_F(LexiconTest, RanksPutEnglishFirstAndUnlistedWordsLast) {
  EXPECT_EQ(_word_rank("the"), 0);
  EXPECT_EQ(_word_rank("The"), 0);
  EXPECT_EQ(_word_rank("של"), 0);
  EXPECT_EQ(_word_rank("שב"), 3);
  EXPECT_EQ(_word_rank("world"), 5);  // fourth on the Hebrew list, fifth on the English one
  EXPECT_EQ(_word_rank("zebra"), UNRANKED);
}

TEST_F(LexiconTest, AWordListedTwiceKeepsItsFirstRank) {
  std::string list;
  for (int i = 0; i < 40; ++i) list += "w" + std::to_string(i) + "\n";
  list += "w3\nw39\n\nlast\n";
  test::write_file(dir / "words_en_freq.txt", list);
  use_fixture();
  EXPECT_EQ(_word_rank("w3"), 3);
  EXPECT_EQ(_word_rank("w39"), 39);
  EXPECT_EQ(_word_rank("last"), 43);  // blank lines keep their place
  EXPECT_EQ(_word_rank("של"), 0);
}

TEST_F(LexiconTest, NamesTakeTheLastSpellingAndTheAccountsName) {
  const auto& names = _built_in_names();
  EXPECT_EQ(names.at("rosh pina"), "Rosh Pina");
  EXPECT_EQ(names.at("dana"), "Dana");
  EXPECT_FALSE(names.contains("# people and places"));
  EXPECT_EQ(names.at("yael"), "Yael");
  EXPECT_EQ(names.at("dor"), "Dor");
  EXPECT_FALSE(names.contains("ben-dor"));
}

TEST_F(LexiconTest, AnAccountThatCannotBeLookedUpAddsNothing) {
  use_lexicon(std::make_shared<Lexicon>(Lexicon::Sources{
      dir, {dir / "words.txt"},
      []() -> std::optional<std::string> { throw std::runtime_error("no such user"); }}));
  EXPECT_TRUE(_built_in_names().contains("dana"));
  EXPECT_FALSE(_built_in_names().contains("yael"));
}

TEST_F(LexiconTest, TheFirstWordOfANameIsKeptUnlessItIsAWord) {
  EXPECT_TRUE(_name_parts().contains("rosh"));
  EXPECT_FALSE(_name_parts().contains("new"));
  EXPECT_FALSE(_name_parts().contains("pina"));
}

TEST_F(LexiconTest, CamelCaseOfWords) {
  const WordCase cases[] = {
      {"getUserName", true}, {"AppStore", true}, {"getURL", true}, {"getUsrName", false},
      {"hello", false},      {"Hello", false},   {"get_user", false}, {"getUser2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(_camel_words(c.word), c.expected) << c.word;
}

TEST_F(LexiconTest, TheUsersOwnWords) {
  save_config(base::Json{{"dictionary", {"Zorvik"}}});
  const WordCase cases[] = {
      {"Dana", true},     {"rosh pina", true}, {"ZORVIK", true}, {"getUserName", true},
      {"Rosh", true},     {"hello", false},    {"new", false},   {"Kelbrin", false},
  };
  for (const auto& c : cases) EXPECT_EQ(_personal(c.word), c.expected) << c.word;
}

TEST_F(LexiconTest, SpelledRightByScriptAndSpellChecker) {
  EXPECT_TRUE(_spelled_right(""));
  EXPECT_TRUE(_spelled_right("hello  world"));
  EXPECT_TRUE(_spelled_right("שלום הבית"));
  EXPECT_FALSE(_spelled_right("hello wrold"));  // no spell checker: unlisted is wrong

  fake->restore(Op::guesses);
  fake->restore(Op::correction);
  fake->script<Texts(const std::string&, const std::string&)>(
      Op::guesses, [](const std::string& word, const std::string&) {
        return word == "wrold" ? Texts{"world"} : Texts{};
      });
  EXPECT_TRUE(_spelled_right("hello zorvik"));
  EXPECT_FALSE(_spelled_right("hello wrold"));
  EXPECT_TRUE(_spelled_right("ילד"));
  // Mixed scripts and Hebrew with a geresh are never right, whatever the checker says.
  EXPECT_FALSE(_spelled_right("helloשלום"));
  EXPECT_FALSE(_spelled_right("ג׳ירפה"));
  EXPECT_FALSE(_spelled_right("привет"));
}

TEST_F(LexiconTest, LearningKeepsOnlyWordsThatNeedAnEntry) {
  learn("hello");
  learn("--");
  EXPECT_TRUE(vocabulary().empty());

  save_config(base::Json{{"dictionary", {"Dana", "zorvik"}}});
  learn("(Zorvik),");
  EXPECT_EQ((*settings())["dictionary"], base::Json({"Dana", "Zorvik"}));
  learn("Zorvik");
  EXPECT_EQ((*settings())["dictionary"], base::Json({"Dana", "Zorvik"}));

  learn("Apple");  // a word, and a known name: learned to keep its spelling
  EXPECT_EQ((*settings())["dictionary"], base::Json({"Dana", "Zorvik", "Apple"}));
}

TEST_F(LexiconTest, AFailedSaveIsLoggedNotThrown) {
  std::filesystem::create_directories(home.path() / ".kelbrin.json.tmp");  // blocks the write
  EXPECT_NO_THROW(learn("Zorvik"));
}

TEST_F(LexiconTest, VocabularyForDictation) {
  EXPECT_TRUE(vocabulary().empty());
  save_config(base::Json{{"dictionary", {"Dana", "Rosh Pina"}}});
  EXPECT_EQ(vocabulary(), (std::vector<std::string>{"--words", "Dana\nRosh Pina"}));
}

TEST_F(LexiconTest, EnglishFallsBackToTheNextList) {
  write_file(dir / "system_words", "fallback\n");
  use_lexicon(std::make_shared<Lexicon>(
      Lexicon::Sources{dir, {dir / "missing.txt", dir / "system_words"}, nullptr}));
  EXPECT_TRUE(_is_english("fallback"));
  EXPECT_FALSE(_is_english("hello"));

  use_lexicon(std::make_shared<Lexicon>(
      Lexicon::Sources{dir, {dir / "missing.txt", dir / "missing2.txt"}, nullptr}));
  EXPECT_TRUE(_english_words().empty());
  EXPECT_FALSE(_is_english("hello"));
}

TEST_F(LexiconTest, BadBytesAreDroppedFromEnglishAndSpoilOtherLists) {
  write_file(dir / "words.txt", "hel\xfflo\n\xc3\nWorld\r\nabc\rdef\n  \n");
  write_file(dir / "words_he.txt", "שלום\n\xff\n");
  write_file(dir / "names.txt", "Dana\n\xfe\n");
  write_file(dir / "words_en_freq.txt", "the\n\xff\n");
  use_fixture(std::nullopt);
  EXPECT_TRUE(_is_english("hello"));
  EXPECT_TRUE(_is_english("world"));
  EXPECT_TRUE(_is_english("abc"));
  EXPECT_TRUE(_is_english("def"));
  EXPECT_EQ(_english_words().size(), 4u);
  EXPECT_TRUE(_hebrew_words().empty());
  EXPECT_TRUE(_is_hebrew_word("ילד"));
  EXPECT_TRUE(_built_in_names().empty());
  EXPECT_EQ(_word_rank("the"), UNRANKED);
  EXPECT_EQ(_word_rank("של"), 0);  // the Hebrew ranks still count
}

TEST_F(LexiconTest, ListsLoadOnceWhenManyThreadsAskAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (!_is_english("hello") || !_is_hebrew_word("שלום") || _word_rank("the") != 0 ||
          !_personal("dana") || _hebrew_words().size() != 11)
        ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(LexiconTest, ResourcesComeFromTheEnvironmentFirst) {
  setenv("KELBRIN_RESOURCES", dir.c_str(), 1);
  EXPECT_EQ(base::resources_dir(), dir);
  unsetenv("KELBRIN_RESOURCES");
  EXPECT_TRUE(std::filesystem::exists(base::resources_dir() / ENGLISH_WORDS));
}

TEST_F(LexiconTest, DeliveredListsHoldWhatTheEnginesExpect) {
  use_lexicon(std::make_shared<Lexicon>(
      Lexicon::delivered(std::filesystem::path(ORVESSA_SOURCE_DIR) / "resources")));
  EXPECT_TRUE(_is_english("hello"));
  EXPECT_TRUE(_is_english("tries"));
  EXPECT_TRUE(_is_hebrew_word("שלום"));
  EXPECT_TRUE(_is_hebrew_word("ובבית"));
  EXPECT_FALSE(_is_hebrew_word("akuo"));
  EXPECT_LT(_word_rank("the"), 10);
  EXPECT_EQ(_word_rank("xqzjv"), UNRANKED);
  EXPECT_EQ(_built_in_names().at("rosh pinna"), "Rosh Pinna");
  EXPECT_FALSE(_built_in_names().contains("will"));
}

TEST_F(LexiconTest, StripPunct) {
  EXPECT_EQ(_strip_punct("(\"hello!\")"), "hello");
  EXPECT_EQ(_strip_punct("don't"), "don't");
  EXPECT_EQ(_strip_punct("--"), "");
  EXPECT_EQ(_strip_punct("\rhi\r"), "\rhi\r");
  EXPECT_EQ(PUNCT.size(), 34u);
}

}  // namespace
}  // namespace core::detail
