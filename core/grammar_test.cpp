#include "core/grammar.h"

#include <gtest/gtest.h>

#include "core/typing_test_fixture.h"

namespace core {
namespace {

using test::TypingTest;

struct RuleCase {
  const char* name;
  const char* typed;
  std::optional<std::string> expected;
};

std::string case_name(const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; }

// ---- A word typed twice

class Repeat : public TypingTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Repeat, CollapsesOnlyAPlainDoubledWord) {
  EXPECT_EQ(fix_repeat(GetParam().typed), GetParam().expected) << GetParam().typed;
}

const RuleCase REPEAT_CASES[] = {
    {"Doubled", "the the ", "the "},
    {"KeepsWhatFollows", "The the, ", "The, "},
    {"AfterAQuote", "he said \"the the", "he said \"the"},
    {"Hebrew", "שלום שלום ", "שלום "},
    {"CaseDiffers", "Cat CAT.", "Cat."},
    {"UsualDouble", "bye bye ", std::nullopt},
    {"UsualHebrewDouble", "לא לא ", std::nullopt},
    {"LineBreakBetween", "the\nthe ", std::nullopt},
    {"SentenceEndBetween", "the. the ", std::nullopt},
    {"NotAllLetters", "a2 a2 ", std::nullopt},
    {"DifferentWords", "the cat ", std::nullopt},
    {"AName", "Dana Dana ", std::nullopt},
    {"InsideAWord", "xthe the ", std::nullopt},
    {"Empty", "", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Typed, Repeat, ::testing::ValuesIn(REPEAT_CASES), case_name);

// ---- "not need"

class NoNeed : public TypingTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(NoNeed, FixesASentenceInitialNotNeed) {
  EXPECT_EQ(fix_no_need(GetParam().typed), GetParam().expected) << GetParam().typed;
}

const RuleCase NO_NEED_CASES[] = {
    {"ThereIs", "There's not need", "There's no need"},
    {"CurlyApostrophe", "there’s not need", "there’s no need"},
    {"AtTheStart", "Not need to worry", "No need to worry"},
    {"Capitals", "NOT need", "NO need"},
    {"ThereWas", "ok. there was not need", "ok. there was no need"},
    {"AfterAColon", "note:  not need", "note:  no need"},
    {"NewLine", "hi\n  not need", "hi\n  no need"},
    {"TheLastOneIsFixed", "Not need. not need", "Not need. no need"},
    {"MidSentence", "I do not need it", std::nullopt},
    {"NotAWord", "Not needed", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Typed, NoNeed, ::testing::ValuesIn(NO_NEED_CASES), case_name);

TEST_F(TypingTest, NotNeedThatIsTheUsersOwnStays) {
  save_config(base::Json{{"dictionary", {"not need"}}});
  EXPECT_EQ(fix_no_need("Not need"), std::nullopt);
}

// ---- Time prepositions

class Prepositions : public TypingTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Prepositions, PutTheRightPrepositionBeforeATime) {
  EXPECT_EQ(fix_prepositions(GetParam().typed), GetParam().expected) << GetParam().typed;
}

const RuleCase PREPOSITION_CASES[] = {
    {"Weekday", "let's meet in Monday ", "let's meet on Monday "},
    {"WeekdayWithPartOfDay", "call me at Friday evening ", "call me on Friday evening "},
    {"MonthAndDay", "meet at May 5 ", "meet on May 5 "},
    {"MonthAndOrdinal", "due in May 5th, ", "due on May 5th, "},
    {"MonthAndYear", "release on May 2025 ", "release in May 2025 "},
    {"Year", "born on 1990 ", "born in 1990 "},
    {"Instant", "call in noon ", "call at noon "},
    {"Clock", "meet on 3pm ", "meet at 3pm "},
    {"ClockWithDots", "meet in 10:30 a.m. ", "meet at 10:30 a.m. "},
    {"TwentyFourHours", "meeting in 15:30 ", "meeting at 15:30 "},
    {"Date", "due at 2025-03-04 ", "due on 2025-03-04 "},
    {"Period", "meet on the morning ", "meet in the morning "},
    {"PeriodOf", "meet at the morning of", "meet on the morning of"},
    {"PeriodBeforeWhen", "meet at the morning when", std::nullopt},
    {"NoCue", "I live in Monday ", std::nullopt},
    {"SentenceStartNeedsNoCue", "In Monday ", "On Monday "},
    {"CapitalsKept", "meet IN Monday ", "meet ON Monday "},
    {"BareMonthWaits", "meet in May", std::nullopt},
    {"BareMonthWithWrongPreposition", "meet on May.", "meet in May."},
    {"BareMonthFollowed", "meet on May and", "meet in May and"},
    {"AFollowingWordThatIsNoTime", "meet on Monday school", std::nullopt},
    {"RightAlready", "meet on Monday ", std::nullopt},
    {"APlace", "meet in London ", std::nullopt},
    {"InsideAnAddress", "meet me @in Monday ", std::nullopt},
    {"OnlyTheLastIsMade", "meet in Monday and call on noon ", "meet in Monday and call at noon "},
    {"Empty", "", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Typed, Prepositions, ::testing::ValuesIn(PREPOSITION_CASES), case_name);

TEST_F(TypingTest, ABareMonthIsCheckedOnceTheTextIsComplete) {
  EXPECT_EQ(fix_prepositions("meet on May", true), "meet in May");
  EXPECT_EQ(fix_prepositions("meet in May", true), std::nullopt);
}

TEST_F(TypingTest, TheFieldBeyondTheCaretGivesTheFollowingWord) {
  EXPECT_EQ(fix_prepositions("meet at the morning "), "meet in the morning ");
  EXPECT_EQ(fix_prepositions("meet at the morning ", false, "meet at the morning of the 5th"),
            "meet on the morning ");
  // An edit that lies past the caret is never made.
  EXPECT_EQ(fix_prepositions("meet ", false, "meet at the morning of"), std::nullopt);
}

TEST_F(TypingTest, PrepositionEditsAreListedInOrder) {
  const auto edits = preposition_edits("meet in Monday. שלום call on noon", true);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0], (Edit{5, "in Monday", {"on Monday"}}));
  EXPECT_EQ(edits[1], (Edit{26, "on noon", {"at noon"}}));
}

TEST_F(TypingTest, APhraseThatIsTheUsersOwnStays) {
  save_config(base::Json{{"dictionary", {"in Monday"}}});
  EXPECT_EQ(fix_prepositions("meet in Monday "), std::nullopt);
}

// ---- Participles

class Participle : public TypingTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Participle, MakesABareVerbAParticiple) {
  EXPECT_EQ(fix_participle(GetParam().typed), GetParam().expected) << GetParam().typed;
}

const RuleCase PARTICIPLE_CASES[] = {
    {"AfterBe", "the file is upload ", "the file is uploaded "},
    {"Irregular", "it was write ", "it was written "},
    {"CaseKept", "It Was WRITE ", "It Was WRITTEN "},
    {"AllowedWordBetween", "has already write ", "has already written "},
    {"JustBetween", "has just fix ", "has just fixed "},
    {"CurlyContraction", "it’s delete!", "it’s deleted!"},
    {"Canceled", "it was cancel.", "it was canceled."},
    {"FinalE", "we were invite ", "we were invited "},
    {"SendAfterBe", "it was send ", "it was sent "},
    {"AmbiguousAfterHave", "we have update ", std::nullopt},
    {"SendAfterHave", "we had send ", std::nullopt},
    {"SendAfterHaveWithBetween", "we had already send ", "we had already sent "},
    {"NotAnAllowedWordBetween", "has quickly fix ", std::nullopt},
    {"SameParticiple", "he was born ", std::nullopt},
    {"NoAuxiliary", "they will write ", std::nullopt},
    {"NotAVerb", "it was table ", std::nullopt},
    {"DeterminerSettlesIt", "we have update the ", "we have updated the "},
    {"DeterminerWithoutSpace", "we have update the", "we have updated the"},
    {"DeterminerAfterAWordThatIsNoVerb", "we have table the ", std::nullopt},
    {"NotAfterHave", "I've finish ", "I've finished "},
    {"Empty", "", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Typed, Participle, ::testing::ValuesIn(PARTICIPLE_CASES), case_name);

TEST_F(TypingTest, AnObjectInTheFieldSettlesAnAmbiguousVerb) {
  EXPECT_EQ(fix_participle("we have update", "we have update the doc"), "we have updated");
  EXPECT_EQ(fix_participle("we have update", "we have update soon"), std::nullopt);
  EXPECT_EQ(fix_participle("we have update", "we have updated the doc"), std::nullopt);
}

TEST_F(TypingTest, AVerbThatIsTheUsersOwnStays) {
  save_config(base::Json{{"dictionary", {"upload"}}});
  EXPECT_EQ(fix_participle("the file is upload "), std::nullopt);
}

TEST_F(TypingTest, GrammarRulesSurviveBadInput) {
  std::string big;
  while (big.size() < 100'000) big += "we meet in Monday and the the file is upload. not need שלום ";
  for (const std::string& text : {big, std::string("\xff\xfe the the \xc3"), std::string("שלום abc ☺ in noon")}) {
    EXPECT_NO_THROW(fix_repeat(text));
    EXPECT_NO_THROW(fix_no_need(text));
    EXPECT_NO_THROW(fix_prepositions(text, true, text));
    EXPECT_NO_THROW(fix_participle(text, text));
  }
  EXPECT_EQ(fix_repeat("\xff the the "), "\uFFFD the ");
}

}  // namespace
}  // namespace core
