#include "build_paths.h"
#include "core/layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/typing_test_fixture.h"

namespace core::detail {
namespace {
using test::TypingTest;

class LayoutTest : public TypingTest {};

TEST(KeyMaps, HaveTheirKeysAndReadBothWays) {
  EXPECT_EQ(EN_TO_HE.size(), 35u);
  EXPECT_EQ(HE_TO_EN.size(), 37u);
  EXPECT_EQ(_translate("akuo", EN_TO_HE), "שלום");
  EXPECT_EQ(_translate("AKUO", EN_TO_HE), "שלום");
  EXPECT_EQ(_translate("שלום", HE_TO_EN), "akuo");
  EXPECT_EQ(_translate(",./;׳'״", HE_TO_EN), "'/q`www");
  EXPECT_EQ(_translate("a1 ☺", EN_TO_HE), "ש1 ☺");
  EXPECT_EQ(_translate("\u212A", EN_TO_HE), "ל");  // the Kelvin sign's small form is "k"
}

struct FixCase {
  const char* name;
  const char* typed;
  std::optional<LayoutFix> expected;
};

class FixText : public TypingTest, public ::testing::WithParamInterface<FixCase> {};

TEST_P(FixText, CorrectsOnlyWhatWasTypedOnTheWrongLayout) {
  EXPECT_EQ(fix_text(GetParam().typed), GetParam().expected) << GetParam().typed;
}

const FixCase FIX_CASES[] = {
    {"HebrewOnEnglishKeys", "akuo ", LayoutFix{"שלום ", "he"}},
    {"EnglishOnHebrewKeys", "יקךךם ", LayoutFix{"hello ", "en"}},
    {"AWordThatReadsRightSettlesTheLine", "hello akuo ", std::nullopt},
    {"ShortWordsInBothReadingsCannotBeJudged", "so to ", std::nullopt},
    {"CapitalsAreFine", "NASA ", std::nullopt},
    {"AddressKeepsHebrewWhenTheLineGoesOn", "כנס עםםעךקץבםצ ", LayoutFix{"כנס google.com ", "he"}},
    {"AddressAtTheEndIsEnglish", "כנס עםםעךקץבםצ", LayoutFix{"כנס google.com", "en"}},
    {"FileNameTurnsTheLineToEnglish", "פתח מםאקדץאסא", LayoutFix{"p,j notes.txt", "en"}},
    {"AnAddressStillBeingTyped", "קסשצפךקץב", LayoutFix{"example.c", "en"}},
    {"ADashedFirstWordNeverGoesHebrew", "-akuo ", std::nullopt},
    {"OnlyTheWrongLineChanges", "hello\nakuo ", LayoutFix{"hello\nשלום ", "he"}},
    {"TheLowestChangedLineNamesTheLanguage", "akuo\r\nיקךךם ", LayoutFix{"שלום\r\nhello ", "en"}},
    {"TheUsersNameIsLeftAlone", "dana ", std::nullopt},
    {"UrlsAndNumbersAreLeftAlone", "google.com 123 ", std::nullopt},
    {"LettersOnCommaKeysRankFirst", "ac, ", LayoutFix{"שבת ", "he"}},
    {"PunctuationAroundAWordStays", "(akuo) ", LayoutFix{"(שלום) ", "he"}},
    {"OneLetterCannotBeJudged", "a ", std::nullopt},
    {"Empty", "", std::nullopt},
    {"MixedScriptsInOneWord", "akuoשלום ", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Typed, FixText, ::testing::ValuesIn(FIX_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, AWordTheUserKeptIsNeverFlipped) {
  save_config(base::Json{{"dictionary", {"Akuo"}}});
  EXPECT_EQ(fix_text("akuo "), std::nullopt);
  EXPECT_EQ(fix_text("hello\nakuo "), std::nullopt);
  learn("יקךךם");
  EXPECT_EQ(fix_text("יקךךם "), std::nullopt);
}

TEST_F(LayoutTest, DeliveredListsCorrectEveryDayTyping) {
  use_lexicon(std::make_shared<Lexicon>(
      Lexicon::delivered(std::filesystem::path(ORVESSA_SOURCE_DIR) / "resources")));
  EXPECT_EQ(fix_text("akuo "), (LayoutFix{"שלום ", "he"}));
  EXPECT_EQ(fix_text("יקךךם "), (LayoutFix{"hello ", "en"}));
  EXPECT_EQ(fix_text("nv eurv "), (LayoutFix{"מה קורה ", "he"}));
  EXPECT_EQ(fix_text("I think we should meet "), std::nullopt);
  EXPECT_EQ(fix_text("אני חושב שנלך הביתה "), std::nullopt);
  EXPECT_EQ(fix_text("Rosh Pinna "), std::nullopt);
}

TEST_F(LayoutTest, WithoutAnEnglishListOnlyAddressesAreFixed) {
  std::filesystem::remove(dir / "words.txt");
  use_lexicon(std::make_shared<Lexicon>(Lexicon::Sources{dir, {dir / "words.txt"}, nullptr}));
  EXPECT_EQ(fix_text("akuo "), std::nullopt);
  EXPECT_EQ(fix_text("עםםעךקץבםצ"), (LayoutFix{"google.com", "en"}));
}

TEST_F(LayoutTest, TheCommaKeyIsALetterOnlyWhenThatReadsBetter) {
  EXPECT_EQ(_core("ac,", "he"), "ac,");  // שבת ranks above שב
  EXPECT_EQ(_core("ac,", "en"), "ac");
  EXPECT_EQ(_core("(ac,)", "he"), "ac,");
  EXPECT_EQ(_core(",akuo", "he"), ",akuo");
  EXPECT_EQ(_core("akuo,", "he"), "akuo");  // שלומת is no word
  test::write_file(dir / "words_he_freq.txt", "שב\nשבת\n");
  use_fixture();
  EXPECT_EQ(_core("ac,", "he"), "ac");
}

TEST_F(LayoutTest, WordVerdicts) {
  std::vector<std::string> langs;
  EXPECT_EQ(_fix_word("akuo,", langs), std::make_pair(std::string("שלום,"), Verdict::corrected));
  EXPECT_EQ(_fix_word("יקךךם", langs), std::make_pair(std::string("hello"), Verdict::corrected));
  EXPECT_EQ(langs, (std::vector<std::string>{"he", "en"}));
  EXPECT_EQ(_fix_word("hello", langs).second, Verdict::fine);
  EXPECT_EQ(_fix_word("-שלום", langs).second, Verdict::fine);
  EXPECT_EQ(_fix_word("so", langs).second, Verdict::cannot_judge);
  EXPECT_EQ(_fix_word("דם", langs).second, Verdict::cannot_judge);  // "so", and real Hebrew
  EXPECT_EQ(_fix_word("x", langs).second, Verdict::cannot_judge);
  EXPECT_EQ(_fix_word("qwzx", langs).second, Verdict::fine);
  EXPECT_EQ(langs.size(), 2u);
}

TEST_F(LayoutTest, AddressReadings) {
  EXPECT_EQ(_as_url("עםםעךקץבםצ"), "google.com");
  EXPECT_EQ(_as_url("ץעןא"), ".git");
  EXPECT_EQ(_as_url("ץ"), std::nullopt);
  EXPECT_EQ(_as_url("שלום"), std::nullopt);
  EXPECT_EQ(_as_url("google.com"), std::nullopt);
  EXPECT_TRUE(_is_url("https://Example.CO.il:8080/a?b"));
  EXPECT_FALSE(_is_url("notes.txt"));
}

TEST_F(LayoutTest, FlipTextTurnsEveryTokenToTheOtherLayout) {
  EXPECT_EQ(flip_text("akuo"), (LayoutFix{"שלום", "he"}));
  EXPECT_EQ(flip_text("שלום"), (LayoutFix{"akuo", "en"}));
  EXPECT_EQ(flip_text("123"), (LayoutFix{"123", "he"}));
  EXPECT_EQ(flip_text("akuo  world\n"), (LayoutFix{"שלום  ׳םרךג\n", "he"}));
  EXPECT_EQ(flip_text(""), (LayoutFix{"", "he"}));
}

TEST(MergeTail, KeepsWhatWasTypedMeanwhile) {
  EXPECT_EQ(merge_tail("akuo ", "שלום ", "akuo ", "he"), "שלום ");
  EXPECT_EQ(merge_tail("akuo ", "שלום ", "akuo ng", "he"), "שלום מע");
  EXPECT_EQ(merge_tail("יקךךם ", "hello ", "יקךךם ששש", "en"), "hello aaa");
  EXPECT_EQ(merge_tail("teh ", "the ", "teh cat", std::nullopt), "the cat");
  EXPECT_EQ(merge_tail("akuo ", "שלום ", "xakuo ", "he"), std::nullopt);
  EXPECT_EQ(merge_tail("akuo ", "שלום ", "", "he"), std::nullopt);
}

TEST(Retyping, PlansTheFewestKeystrokes) {
  EXPECT_EQ(retype_plan("teh ", "the "), (RetypePlan{3, "he "}));
  EXPECT_EQ(retype_plan("akuo ", "שלום "), (RetypePlan{5, "שלום "}));
  EXPECT_EQ(retype_plan("same", "same"), (RetypePlan{0, ""}));
  EXPECT_EQ(retype_plan("abc", "ab"), (RetypePlan{1, ""}));
  EXPECT_EQ(diff_span("hello world", "hello there world"), (DiffSpan{6, 0, "there "}));
  EXPECT_EQ(diff_span("aaa", "aa"), (DiffSpan{2, 1, ""}));
  EXPECT_EQ(diff_span("שלום עולם", "שלום עולמי"), (DiffSpan{8, 1, "מי"}));
}

TEST_F(LayoutTest, ReplaceTailTypesOverEverythingWhenItAllChanges) {
  replace_tail("akuo ", "שלום ");
  replace_tail("teh ", "the ");
  replace_tail("abc", "");
  const auto calls = fake->calls_of("retype");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], base::Json({5, "שלום ", true}));
  EXPECT_EQ(calls[1], base::Json({3, "he ", false}));
  EXPECT_EQ(calls[2], base::Json({3, "", false}));
}

TEST(KeepLayout, KeepsTheOldWhiteSpaceAndLineEndings) {
  EXPECT_EQ(keep_layout("  hello\r\n", "Hello there.\n"), "  Hello there.\r\n");
  EXPECT_EQ(keep_layout("a\r\nb", "A  \nB"), "A\r\nB");
  EXPECT_EQ(keep_layout("a \nb", "A  \nB"), "A  \nB");
  EXPECT_EQ(keep_layout("\thi ", "  bye\n"), "\tbye ");
  EXPECT_EQ(keep_layout("hello", "  \n"), "  \n");
  EXPECT_EQ(keep_layout("   ", "x"), "x   ");
}

TEST(SkipBreaks, CountsEverythingButLineFeeds) {
  EXPECT_EQ(_skip_breaks("ab\ncd", 3), 4u);
  EXPECT_EQ(_skip_breaks("ab\ncd", 2), 2u);
  EXPECT_EQ(_skip_breaks("ab\ncd", 0), 0u);
  EXPECT_EQ(_skip_breaks("ab\ncd", 9), 5u);
  EXPECT_EQ(_skip_breaks("א\nב", 1), 1u);
}

class LayoutClockTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    base::set_clock(clock);
  }
  void TearDown() override {
    base::set_clock(nullptr);
    LayoutTest::TearDown();
  }
  // Runs f on a thread and advances the clock by one step each time f waits after another
  // call of the operation, until f returns.
  void run_advancing(const std::function<void()>& f, std::string_view op, double step) {
    std::atomic<bool> done{false};
    const int calls_before = fake->count(op);
    std::thread t([&] {
      f();
      done = true;
    });
    for (int advanced = 0; !done;) {
      if (clock->waiters() > 0 && fake->count(op) - calls_before > advanced) {
        clock->advance(step);
        ++advanced;
      }
      std::this_thread::yield();
    }
    t.join();
  }
  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
};

TEST_F(LayoutClockTest, SettledReturnsTheExpectedReadingOrTheLast) {
  fake->focus({.name = "f", .text = "שלום "});
  EXPECT_EQ(_settled("שלום "), "שלום ");
  EXPECT_EQ(fake->count("focused_text"), 1);

  std::optional<std::string> got;
  const double start = clock->monotonic();
  run_advancing([&] { got = _settled("other"); }, "focused_text", 0.05);
  EXPECT_EQ(got, "שלום ");
  EXPECT_EQ(fake->count("focused_text"), 13);
  EXPECT_NEAR(clock->monotonic() - start, 0.6, 1e-9);
}

TEST_F(LayoutClockTest, SpinnerShowsFramesUntilStopped) {
  base::Event stop;
  std::thread stopper([&] {
    while (fake->count("set_status") < 3) std::this_thread::yield();
    stop.set();
  });
  run_advancing([&] { _spin(stop); }, "set_status", 0.12);
  stopper.join();
  const auto calls = fake->calls_of("set_status");
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], base::Json::array({"⠋"}));
  EXPECT_EQ(calls[1], base::Json::array({"⠙"}));
  EXPECT_EQ(calls[2], base::Json::array({"⠹"}));
  EXPECT_EQ(calls.back(), base::Json::array({nullptr}));
}

TEST_F(LayoutTest, BadInputNeverCrashes) {
  EXPECT_NO_THROW(fix_text("akuo \xff\xfe \xc3"));
  EXPECT_NO_THROW(flip_text("\xff\xfe"));
  std::string big;
  while (big.size() < 100'000) big += "akuo יקךךם hello שלום google.com 12:30 ";
  EXPECT_NO_THROW(fix_text(big));
  EXPECT_NO_THROW(flip_text(big));
  EXPECT_NO_THROW(retype_plan(big, big + "x"));
  EXPECT_EQ(fix_text("\xff akuo "), (LayoutFix{"\uFFFD שלום ", "he"}));
}

}  // namespace
}  // namespace core::detail
