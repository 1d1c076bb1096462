#include "build_paths.h"
#include "vimbry/dictation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/process.h"
#include "testing/eventually.h"
#include "testing/wav_fixture.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

// Heard in Hebrew and English in the microphone's first 0.6 seconds, each result in a later
// microphone buffer (up to 256 ms long) than the one before.
constexpr const char* BOTH_LANGUAGES = R"({"results": {
    "he-IL": [{"at": 0.05, "final": false, "runs": [{"text": "שלו", "confidence": 0.4}]},
              {"at": 0.55, "final": true, "runs": [{"text": "\u200Fשלום", "confidence": 0.8}]}],
    "en-US": [{"at": 0.3, "final": true,
               "runs": [{"text": "Hello", "confidence": 0.9}, {"text": " there"}]}]}})";

class Dictation : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    testing_fixtures::write_wav(sim() / "microphone.wav", 0.8, 44100);
    privacy(R"({"status": {"microphone": "authorized"}})");
  }
  std::filesystem::path sim() const { return root / "sim"; }
  void privacy(const std::string& json) { base::files::write_atomic(sim() / "privacy.json", json); }
  void speech(const std::string& json) { base::files::write_atomic(sim() / "speech.json", json); }

  std::unique_ptr<base::Child> start(std::vector<std::string> flags) {
    base::ProcessOptions options;
    options.argv = {VIMBRY_BINARY};
    options.argv.insert(options.argv.end(), flags.begin(), flags.end());
    return std::make_unique<base::Child>(options);
  }
  // The lines written before the run wrote `count` of them (or ended).
  static std::vector<base::Json> lines(base::Child& child, std::size_t count) {
    std::vector<base::Json> read;
    while (read.size() < count) {
      auto line = child.read_line(10);
      if (!line) break;
      read.push_back(base::parse_json(*line));
    }
    return read;
  }
  static std::vector<base::Json> rest(const std::string& out) {
    std::vector<base::Json> read;
    for (const auto& line : base::text::split(out, "\n")) {
      if (!line.empty()) read.push_back(base::parse_json(line));
    }
    return read;
  }
  std::vector<base::Json> record() { return rest(base::files::read(sim() / "speech_record.jsonl").value_or("")); }
  std::vector<std::string> analyzers() {
    std::vector<std::string> names;
    for (const auto& entry : record()) {
      if (entry.contains("analyzer")) names.push_back(entry["analyzer"]);
    }
    return names;
  }
};

base::Json dictationLine(const std::string& he, double heConfidence, const std::string& en,
                         double enConfidence) {
  return {{"he", base::Json::array({he, heConfidence})},
          {"en", base::Json::array({en, enConfidence})}};
}

struct Microphone {
  const char* name;
  int rate;
  int channels;
};

class DictationHears : public Dictation, public ::testing::WithParamInterface<Microphone> {};

TEST_P(DictationHears, EveryResultOfEitherLanguageWritesBothUntilInputEnds) {
  testing_fixtures::write_wav(sim() / "microphone.wav", 0.8, GetParam().rate, GetParam().channels);
  speech(BOTH_LANGUAGES);
  auto child = start({"--dictate", "--words", "Orvessa\n\nKelbrin\n"});
  auto heard = lines(*child, 3);
  auto end = child->wait(10);
  EXPECT_EQ(end.exit_code, 0) << end.err;
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], dictationLine("שלו", 0.4, "", 0));
  EXPECT_EQ(heard[1], dictationLine("שלו", 0.4, "Hello there", 0.9));
  EXPECT_EQ(heard[2], dictationLine("שלום", 0.8, "Hello there", 0.9));
  EXPECT_EQ(rest(end.out), std::vector<base::Json>{heard[2]});  // the last line at the end
  EXPECT_EQ(analyzers(), (std::vector<std::string>{"dictation he-IL", "dictation en-US"}));
  for (const auto& entry : record()) {
    if (entry.contains("analyzer")) {
      EXPECT_EQ(entry["contextualStrings"], base::Json::array({"Orvessa", "Kelbrin"}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Microphones, DictationHears,
    ::testing::Values(Microphone{"Mono44k", 44100, 1}, Microphone{"Stereo48k", 48000, 2},
                      Microphone{"Mono16k", 16000, 1}),
    [](const ::testing::TestParamInfo<Microphone>& info) { return std::string(info.param.name); });

TEST_F(Dictation, OneLanguageStillWritesBothKeys) {
  speech(BOTH_LANGUAGES);
  auto child = start({"--dictate", "--lang", "he"});
  auto heard = lines(*child, 2);
  auto end = child->wait(10);
  EXPECT_EQ(end.exit_code, 0);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], dictationLine("שלום", 0.8, "", 0));
  EXPECT_EQ(analyzers(), std::vector<std::string>{"dictation he-IL"});
}

// How soon the end comes is the watchdog's own test, on the test clock.
TEST_F(Dictation, ClosingInputAtOnceEndsWithOneEmptyLine) {
  auto child = start({"--dictate"});
  auto end = child->wait(10);
  EXPECT_EQ(end.exit_code, 0) << end.err;
  EXPECT_EQ(rest(end.out), std::vector<base::Json>{dictationLine("", 0, "", 0)});
}

TEST_F(Dictation, RecognisersThatKeepFinishingAreCutOffAfterThreeSeconds) {
  speech(R"({"finishSeconds": 60, "results": {"en-US": [
      {"at": 0.05, "final": false, "runs": [{"text": "Still", "confidence": 0.5}]}]}})");
  auto child = start({"--dictate"});
  ASSERT_EQ(lines(*child, 1).size(), 1u);
  // Ended well within the recogniser's minute; the three seconds are the watchdog's own test.
  auto end = child->wait(20);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(rest(end.out), std::vector<base::Json>{dictationLine("", 0, "Still", 0.5)});
}

TEST_F(Dictation, MeetingWritesEachPieceAndNoClosingLine) {
  speech(R"({"results": {"en-US": [
      {"at": 0.1, "final": false, "runs": [{"text": "Good", "confidence": 0.5}]},
      {"at": 0.2, "final": false, "runs": [{"text": " \u200E "}]},
      {"at": 0.3, "final": true, "runs": [{"text": "Good morning.", "confidence": 0.75}]},
      {"atEnd": true, "final": true, "runs": [{"text": " "}]}]}})");
  auto child = start({"--meeting", "--lang", "en"});
  auto heard = lines(*child, 3);
  auto end = child->wait(20);
  EXPECT_EQ(end.exit_code, 0);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], (base::Json{{"lang", "en"}, {"text", "Good"}, {"final", false},
                                  {"confidence", 0.5}}));
  EXPECT_EQ(heard[1]["text"], "");  // an empty guess is written
  EXPECT_EQ(heard[2], (base::Json{{"lang", "en"}, {"text", "Good morning."}, {"final", true},
                                  {"confidence", 0.75}}));
  EXPECT_EQ(end.out, "");  // the empty final piece writes nothing
  EXPECT_EQ(analyzers(), std::vector<std::string>{"speech en-US"});
}

TEST_F(Dictation, HebrewMeetingUsesTheDictationTranscriber) {
  auto end = runBinary({.flags = {"--meeting", "--lang", "he"}});
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(analyzers(), std::vector<std::string>{"dictation he-IL"});
}

TEST_F(Dictation, AnAssetThatCannotInstallLeavesTheOtherLanguage) {
  speech(R"({"assets": {"fail": {"dictation en-US": "The download failed"}}})");
  auto end = runBinary({.flags = {"--dictate"}});
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.err, "No en dictation: The download failed\n");
  EXPECT_EQ(analyzers(), std::vector<std::string>{"dictation he-IL"});
}

TEST_F(Dictation, InstallingDownloadsDictationThenTheMeetingModule) {
  speech(R"({"assets": {"installed": ["dictation en-US"],
                        "fail": {"dictation he-IL": "No space left"}}})");
  auto end = runBinary({.flags = {"--install-dictation"}});
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.err, "No he dictation: No space left\n");
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(record(), (std::vector<base::Json>{{{"installed", "speech en-US"}}}));
}

struct DictationFailureCase {
  const char* name;
  std::vector<std::string> flags;
  const char* privacy;     // the privacy database, "" to keep the microphone allowed
  const char* speech;      // the speech script, "" for none
  bool noMicrophone;
  int status;
  const char* message;
};

class DictationFails : public Dictation, public ::testing::WithParamInterface<DictationFailureCase> {};

TEST_P(DictationFails, WithItsMessageAndStatus) {
  const DictationFailureCase& c = GetParam();
  if (*c.privacy) privacy(c.privacy);
  if (*c.speech) speech(c.speech);
  if (c.noMicrophone) std::filesystem::remove(sim() / "microphone.wav");
  auto end = runBinary({.flags = c.flags});
  EXPECT_EQ(end.exit_code, c.status);
  EXPECT_EQ(end.err, std::string(c.message) + "\n");
  EXPECT_EQ(end.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Starting, DictationFails,
    ::testing::Values(
        DictationFailureCase{"MicrophoneRefused", {"--dictate"}, R"({"status": {"microphone": "denied"}})",
                    "", false, 3, "The microphone is not allowed"},
        DictationFailureCase{"MicrophoneNeverAnswered", {"--meeting", "--lang", "en"}, "{}", "", false, 3,
                    "The microphone is not allowed"},
        DictationFailureCase{"MeetingInAnotherLanguage", {"--meeting", "--lang", "fr"}, "", "", false, 2,
                    "Dictation is not available"},
        DictationFailureCase{"EveryAssetFailing", {"--dictate", "--lang", "en"}, "",
                    R"({"assets": {"unsupported": ["dictation en-US"]}})", false, 2,
                    "No en dictation: The locale en-US is not supported by dictation en-US\n"
                    "Dictation is not available"},
        DictationFailureCase{"NoAudioFormat", {"--dictate"}, "", R"({"noFormat": true})", false, 2,
                    "Dictation is not available"},
        DictationFailureCase{"AnalyzerFails", {"--dictate"}, "",
                    R"({"analyzerError": {"dictation en-US": "Analyzer busy"}})", false, 1,
                    "Analyzer busy"},
        DictationFailureCase{"NoMicrophone", {"--dictate"}, "", "", true, 1, "Unusable microphone format"}),
    [](const ::testing::TestParamInfo<DictationFailureCase>& info) { return std::string(info.param.name); });

TEST_F(Dictation, AFailingContextIsIgnored) {
  speech(R"({"contextError": "No context"})");
  auto end = runBinary({.flags = {"--dictate", "--words", "Orvessa"}});
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.err, "");
}

TEST_F(Dictation, EngineThatCannotStartEndsWithItsError) {
  base::files::write_atomic(sim() / "microphone.json", R"({"startError": "Input device busy"})");
  auto end = runBinary({.flags = {"--dictate"}});
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(end.err, "Input device busy\n");
}

// The watchdog on the process clock: a recogniser that never finishes is cut off its limit
// after the input ended (a dictation then writes its closing line), and the end is called once.
struct WatchdogCase {
  const char* name;
  bool meeting;
  double limit;
  std::vector<base::Json> written;
};

class Watchdog : public Dictation, public ::testing::WithParamInterface<WatchdogCase> {
 protected:
  void TearDown() override {
    base::set_clock(nullptr);
    Dictation::TearDown();
  }
  // Starts the runs' finishing on a thread of its own, its end counted in `ends`.
  void finish() {
    heard = std::make_unique<Heard>(GetParam().meeting, [this](const base::Json& line) { written.push_back(line); });
    runs.resize(1);
    runs[0].code = "en";
    runs[0].module = platform::speech::SpeechModule::speechTranscriber("en-US", {});
    runs[0].input = std::make_shared<platform::speech::AnalyzerInputStream>();
    runs[0].analyzer = std::make_unique<platform::speech::SpeechAnalyzer>(runs[0].module);
    startResults(runs[0], *heard);
    runs[0].analyzer->start(runs[0].input);
    finishing = std::thread([this] {
      finishRuns(runs, *heard, GetParam().meeting, [this](int status) {
        EXPECT_EQ(status, 0);
        ++ends;
      });
    });
  }

  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
  std::vector<base::Json> written;
  std::unique_ptr<Heard> heard;
  std::vector<ListeningRun> runs;
  std::atomic<int> ends{0};
  std::thread finishing;
};

TEST_P(Watchdog, CutsOffARecogniserThatNeverFinishes) {
  speech(R"({"finishSeconds": 100})");
  base::set_clock(clock);
  finish();
  // The watchdog, the analyzer finishing, and the wait for it.
  ASSERT_TRUE(::testing::eventually([&] { return clock->waiters() == 3; }));
  clock->advance(GetParam().limit - 0.1);
  ASSERT_TRUE(::testing::eventually([&] { return clock->waiters() == 3; }));  // all wait on
  EXPECT_EQ(ends, 0);
  clock->advance(0.2);
  EXPECT_TRUE(::testing::eventually([&] { return ends == 1; }));
  clock->advance(100);  // the analyzer finishes late; nothing ends twice
  finishing.join();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(written, GetParam().written);
}

TEST_P(Watchdog, RunsThatFinishEndAtOnce) {
  base::set_clock(clock);
  finish();
  // The clock stands still: nothing waits out a limit.
  finishing.join();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(written, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Watchdog,
    ::testing::Values(WatchdogCase{"Meeting", true, MEETING_FINISH_LIMIT, {}},
                      WatchdogCase{"Dictation", false, DICTATION_FINISH_LIMIT, {dictationLine("", 0, "", 0)}}),
    [](const ::testing::TestParamInfo<WatchdogCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry
