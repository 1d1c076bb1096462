#include "core/read_aloud.h"

#include <gtest/gtest.h>

#include "core/key_test_fixture.h"

namespace core::test {
namespace {

struct RunsCase {
  std::string name;
  std::string text;
  Combos runs;
};

class SpeechRuns : public ::testing::TestWithParam<RunsCase> {};

TEST_P(SpeechRuns, EachStretchInItsLanguage) {
  EXPECT_EQ(speech_runs(GetParam().text), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SpeechRuns,
    ::testing::Values(
        RunsCase{"MixedSentence", "Meet at 10 בבוקר", {{"en", "Meet at 10"}, {"he", "בבוקר"}}},
        RunsCase{"DigitsAloneAreEnglish", "12:00", {{"en", "12:00"}}},
        RunsCase{"SpacesReadNothing", "   \n ", {}},
        RunsCase{"LeadingNumberTakesTheFirstLanguage", "  10 בבוקר, then home",
                 {{"he", "10 בבוקר,"}, {"en", "then home"}}},
        RunsCase{"PunctuationJoinsTheRunBefore", "שלום - hello ! עולם",
                 {{"he", "שלום -"}, {"en", "hello !"}, {"he", "עולם"}}},
        RunsCase{"MixedPieceIsHebrew", "ok\tשלוםabc  end", {{"en", "ok"}, {"he", "שלוםabc"},
                                                            {"en", "end"}}},
        RunsCase{"AccentedLatinIsEnglish", "café שלום", {{"en", "café"}, {"he", "שלום"}}}),
    [](const ::testing::TestParamInfo<RunsCase>& info) { return info.param.name; });

TEST_F(KeyTest, TheSpeakShortcutReadsTheSelection) {
  write_settings({{"speak_key", "alt_l"}, {"read_key", "off"}});
  fake->focus({.name = "f", .text = "all", .selection = "Meet at 10 בבוקר"});
  tap(named("alt"));
  tap(named("alt"));
  run_jobs();
  ASSERT_EQ(fake->count("speak"), 1);
  EXPECT_EQ(fake->calls_of("speak")[0][0],
            base::Json::parse(R"([["en","Meet at 10"],["he","בבוקר"]])"));
}

TEST_F(KeyTest, SpeakingAgainWhileReadingOnlyStops) {
  fake->answer(Op::speaking, true);
  toggle_speaking(*control, std::string("hello"));
  EXPECT_EQ(fake->count("stop_speaking"), 1);
  EXPECT_EQ(control->task_queue->size(), 0u);
}

TEST_F(KeyTest, NothingIsReadWhilePausedOrWithoutSpeechOrForABlankText) {
  control->paused = true;
  toggle_speaking(*control, std::string("hello"));
  control->paused = false;
  fake->lack(Op::speak);
  toggle_speaking(*control, std::string("hello"));
  EXPECT_EQ(control->task_queue->size(), 0u);
  fake->restore(Op::speak);
  toggle_speaking(*control, std::string(" \n"));
  toggle_speaking(*control);  // nothing focused, so nothing selected
  run_jobs();
  EXPECT_EQ(fake->count("speak"), 0);
  toggle_speaking(*control, std::string("given"));
  run_jobs();
  EXPECT_EQ(fake->count("selected_text"), 1);
  EXPECT_EQ(fake->count("speak"), 1);
}

}  // namespace
}  // namespace core::test
