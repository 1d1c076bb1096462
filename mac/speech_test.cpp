#include "mac/speech.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
using detail::Voice;

struct Ranking {
  const char* name;
  std::vector<Voice> voices;
  std::string lang;
  std::optional<std::string> best;
};

const Ranking RANKINGS[] = {
    {"PremiumBeatsEnhancedBeatsSamantha",
     {{"Albert", "en", "US"}, {"Samantha", "en", "US"}, {"Alex (Enhanced)", "en", "US"},
      {"Ava (Premium)", "en", "US"}},
     "en", "Ava (Premium)"},
    {"EnhancedBeatsSamantha", {{"Samantha", "en", "US"}, {"Alex (Enhanced)", "en", "GB"}}, "en",
     "Alex (Enhanced)"},
    {"SamanthaBreaksATieOfEnhanced",
     {{"Alex (Enhanced)", "en", "US"}, {"Samantha (Enhanced)", "en", "US"}}, "en",
     "Samantha (Enhanced)"},
    {"TiesKeepTheListsOrder", {{"Zoe (Premium)", "en", "US"}, {"Ava (Premium)", "en", "US"}},
     "en", "Zoe (Premium)"},
    {"EnglishWithoutAMarkUsesTheDefault", {{"Zarvox", "en", "US"}, {"Fred", "en", "US"}}, "en",
     std::nullopt},
    {"OneHebrewVoiceIsTheOne", {{"Zarvox", "en", "US"}, {"Carmit   ", "he", "IL"}}, "he",
     "Carmit"},
    {"NoVoiceOfTheLanguage", {{"Samantha", "en", "US"}}, "he", std::nullopt},
};

class VoiceRanking : public ::testing::TestWithParam<Ranking> {};

TEST_P(VoiceRanking, ChoosesTheBestMarkedVoice) {
  EXPECT_EQ(detail::best_voice(GetParam().voices, GetParam().lang), GetParam().best);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceRanking, ::testing::ValuesIn(RANKINGS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceListing, KeepsTheLinesOfAVoice) {
  auto voices = detail::parse_voices(
      "Ava (Premium)       en_US    # Hello! My name is Ava.\n"
      "Carmit              he_IL    # שלום! שמי כרמית.\n"
      "not a voice line\n"
      "Eddy (English (UK)) en_GB    # Hello! My name is Eddy.");
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].name, "Ava (Premium)");
  EXPECT_EQ(voices[1].language, "he");
  EXPECT_EQ(voices[1].region, "IL");
  EXPECT_EQ(voices[2].name, "Eddy (English (UK))");
}

// Readings through the real `say` stand-in, which speaks with espeak-ng and lasts as long as
// its audio does.
class Speech : public ::testing::TempHomeTest {
 protected:
  void TearDown() override {
    stop_speaking();
    EXPECT_TRUE(::testing::eventually([] { return detail::readers_running() == 0; }));
    detail::forget_voices();
  }

  // What `say` read to the end, in order, as (voice, text).
  static std::vector<std::pair<std::string, std::string>> spoken() {
    std::vector<std::pair<std::string, std::string>> out;
    auto text = base::files::read(platform::sim_dir() / "spoken.jsonl").value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      auto line = base::try_parse_json(std::string_view(text).substr(start, end - start));
      if (line) out.emplace_back(line->value("voice", ""), line->value("text", ""));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
  }

  // The readings `say` started: their text, after the voice listing.
  static std::vector<std::vector<std::string>> readings_started() {
    std::vector<std::vector<std::string>> out;
    for (auto& argv : platform::sim::program_runs("say"))
      if (argv != std::vector<std::string>{"-v", "?"}) out.push_back(argv);
    return out;
  }

  // The pid of the `say` child that is reading, from the audio file it speaks into.
  static pid_t say_reading_now() {
    pid_t found = 0;
    ::testing::eventually([&] {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(platform::sim_dir() / "say", ec))
        found = std::stoi(entry.path().stem().string());
      return found != 0;
    });
    return found;
  }

  static bool done() { return !speaking() && detail::readers_running() == 0; }

  const std::string long_text =
      "This sentence is long enough to keep the reader busy for many seconds while the test "
      "looks at what happens to it, and it goes on and on for a good while longer still.";
};

TEST_F(Speech, EachRunIsReadInItsLanguagesVoiceAndADashIsText) {
  auto reading = speak({{"he", "שלום"}, {"en", "-v is not an option"}});
  EXPECT_TRUE(speaking());
  ASSERT_TRUE(::testing::eventually(done));
  EXPECT_EQ(spoken(), (std::vector<std::pair<std::string, std::string>>{
                          {"Hebrew", "שלום"}, {"", "-v is not an option"}}));
  EXPECT_EQ(readings_started()[0], (std::vector<std::string>{"-v", "Hebrew", "--", "שלום"}));
  EXPECT_EQ(readings_started()[1], (std::vector<std::string>{"--", "-v is not an option"}));
  EXPECT_FALSE(stopped(reading));
}

TEST_F(Speech, ANewReadingEndsTheOldOnesChild) {
  auto first = speak({{"en", long_text}, {"en", "never read"}});
  pid_t child = say_reading_now();
  ASSERT_NE(child, 0);
  auto second = speak({{"en", "Next."}});
  EXPECT_TRUE(stopped(first));
  EXPECT_FALSE(stopped(second));
  // The child ends and is reaped by its reader well before its audio would have ended.
  EXPECT_TRUE(::testing::eventually([&] { return ::kill(child, 0) != 0; }));
  ASSERT_TRUE(::testing::eventually(done));
  EXPECT_EQ(spoken(), (std::vector<std::pair<std::string, std::string>>{{"", "Next."}}));
}

TEST_F(Speech, AReadingThatRanDryGetsANewReader) {
  auto reading = speak({{"en", "One."}});
  ASSERT_TRUE(::testing::eventually(done));
  EXPECT_EQ(speak({{"en", "Two."}}, reading), reading);
  EXPECT_TRUE(speaking());
  ASSERT_TRUE(::testing::eventually(done));
  EXPECT_EQ(spoken(), (std::vector<std::pair<std::string, std::string>>{{"", "One."},
                                                                         {"", "Two."}}));
}

TEST_F(Speech, AStoppedReadingReadsNothingMore) {
  auto reading = speak({{"en", long_text}, {"en", "never read"}});
  ASSERT_NE(say_reading_now(), 0);
  stop_speaking();
  EXPECT_FALSE(speaking());
  EXPECT_TRUE(stopped(reading));
  EXPECT_EQ(speak({{"en", "nor this"}}, reading), reading);
  EXPECT_FALSE(speaking());
  ASSERT_TRUE(::testing::eventually(done));
  EXPECT_EQ(readings_started().size(), 1u);
  EXPECT_TRUE(spoken().empty());
}

TEST_F(Speech, WithoutSayTheReadingEnds) {
  base::files::make_private_dir(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "programs.json",
                            R"({"/usr/bin/say": "/nonexistent/say"})");
  speak({{"en", "Hello."}});
  EXPECT_TRUE(::testing::eventually(done));
}

}  // namespace
}  // namespace mac
