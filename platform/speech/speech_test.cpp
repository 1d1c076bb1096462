#include "platform/speech/speech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/clock.h"
#include "base/files.h"
#include "platform/speech/microphone.h"
#include "platform/system/sim_dir.h"
#include "platform/system/test_sim_dir.h"
#include "testing/wav_fixture.h"

namespace platform {
namespace {

using audio::AudioFormat;
using audio::PCMBuffer;

class SimulatedSpeech : public SimDirTest {
 protected:
  void TearDown() override {
    base::set_clock(nullptr);
    SimDirTest::TearDown();
  }
  void script(const std::string& json) { base::files::write_atomic(dir / "speech.json", json); }
};

std::shared_ptr<const PCMBuffer> silence(double seconds) {
  AudioFormat format{16000, 1, AudioFormat::Common::int16};
  auto buffer = PCMBuffer::make(format, static_cast<std::size_t>(seconds * 16000));
  buffer->frameLength = buffer->frameCapacity;
  return buffer;
}

TEST_F(SimulatedSpeech, ResultsFollowTheAudioHeardAndEndWithTheInput) {
  script(R"({"results": {"en-US": [
      {"at": 0.2, "final": false, "runs": [{"text": "Hel", "confidence": 0.5}]},
      {"at": 0.4, "final": true, "runs": [{"text": "Hello", "confidence": 0.9}, {"text": "!"}]},
      {"at": 9, "final": true, "runs": [{"text": "never heard"}]},
      {"atEnd": true, "final": true, "runs": [{"text": " bye"}]}]}})");
  auto module = speech::SpeechModule::dictationTranscriber(
      "en-US", {.punctuation = true, .volatileResults = true, .confidence = true});
  auto input = std::make_shared<speech::AnalyzerInputStream>();
  speech::SpeechAnalyzer analyzer(module);
  analyzer.start(input);

  input->put(silence(0.25));
  auto guess = module->results().next();
  ASSERT_TRUE(guess);
  EXPECT_FALSE(guess->isFinal);
  EXPECT_EQ(guess->text(), "Hel");
  input->put(silence(0.25));
  auto final = module->results().next();
  ASSERT_TRUE(final);
  EXPECT_TRUE(final->isFinal);
  ASSERT_EQ(final->runs.size(), 2u);
  EXPECT_EQ(final->runs[0].confidence, 0.9);
  EXPECT_FALSE(final->runs[1].confidence);

  input->finish();
  analyzer.finalizeAndFinishThroughEndOfInput();
  auto last = module->results().next();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text(), " bye");
  EXPECT_FALSE(module->results().next());  // the result due at 9 s was never heard
}

TEST_F(SimulatedSpeech, OptionsShapeTheResultsAndErrorsEndThem) {
  script(R"({"results": {"he-IL": [
      {"at": 0, "final": false, "runs": [{"text": "guess"}]},
      {"at": 0, "final": true, "runs": [{"text": "done", "confidence": 0.7}]}]},
      "resultsError": {"he-IL": "recogniser stopped"}})");
  auto module = speech::SpeechModule::speechTranscriber("he-IL", {});  // no volatile, no confidence
  auto input = std::make_shared<speech::AnalyzerInputStream>();
  speech::SpeechAnalyzer analyzer(module);
  analyzer.start(input);
  input->put(silence(0.1));
  input->finish();
  auto only = module->results().next();
  ASSERT_TRUE(only);
  EXPECT_EQ(only->text(), "done");
  EXPECT_FALSE(only->runs[0].confidence);
  EXPECT_THROW(module->results().next(), speech::SpeechError);
}

TEST_F(SimulatedSpeech, AssetsInstallOnceAndFailuresAreTheirOwn) {
  script(R"({"assets": {"installed": ["dictation he-IL"], "fail": {"speech en-US": "no network"},
                        "unsupported": ["dictation fr-FR"]}})");
  auto he = speech::SpeechModule::dictationTranscriber("he-IL", {});
  auto en = speech::SpeechModule::dictationTranscriber("en-US", {});
  auto meeting = speech::SpeechModule::speechTranscriber("en-US", {});
  auto fr = speech::SpeechModule::dictationTranscriber("fr-FR", {});
  EXPECT_FALSE(speech::assetInstallationRequest({he}));
  auto request = speech::assetInstallationRequest({en});
  ASSERT_TRUE(request);
  request->downloadAndInstall();
  EXPECT_FALSE(speech::assetInstallationRequest({en}));  // kept by the system
  auto failing = speech::assetInstallationRequest({meeting});
  ASSERT_TRUE(failing);
  EXPECT_THROW(failing->downloadAndInstall(), speech::SpeechError);
  EXPECT_THROW(speech::assetInstallationRequest({fr}), speech::SpeechError);
  EXPECT_FALSE(speech::bestAvailableAudioFormat({}));
  EXPECT_EQ(speech::bestAvailableAudioFormat({he})->sampleRate, 16000);
}

TEST_F(SimulatedSpeech, WavFileReadsAndConvertsToTheAnalyzersFormat) {
  testing_fixtures::write_wav(dir / "stereo.wav", 0.1, 44100, 2);
  auto wav = audio::read_wav(dir / "stereo.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->format.sampleRate, 44100);
  EXPECT_EQ(wav->format.channels, 2);
  EXPECT_EQ(wav->samples.size(), 4410u * 2);
  base::files::write_atomic(dir / "not.wav", "RIFF....WAVEjunk");
  EXPECT_FALSE(audio::read_wav(dir / "not.wav"));

  auto in = PCMBuffer::make(wav->format, 4410);
  std::copy(wav->samples.begin(), wav->samples.end(), in->samples.begin());
  in->frameLength = 4410;
  AudioFormat target{16000, 1, AudioFormat::Common::int16};
  auto converter = audio::AudioConverter::make(wav->format, target);
  ASSERT_TRUE(converter);
  auto out = PCMBuffer::make(target, 1601);
  int asked = 0;
  converter->convert(*out, [&](audio::InputStatus& status) {
    if (asked++ > 0) {
      status = audio::InputStatus::noDataNow;
      return std::shared_ptr<const PCMBuffer>{};
    }
    status = audio::InputStatus::haveData;
    return std::shared_ptr<const PCMBuffer>(in);
  });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(out->frameLength, 1600u);
  EXPECT_FALSE(audio::AudioConverter::make(AudioFormat{}, target));  // no microphone
}

TEST_F(SimulatedSpeech, MicrophonePlaysTheFileInRealTime) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  testing_fixtures::write_wav(dir / "microphone.wav", 0.5);
  audio::AudioEngine engine;
  ASSERT_EQ(engine.inputFormat(0).sampleRate, 16000);
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::size_t> heard;
  engine.installTap(0, 4096, engine.inputFormat(0), [&](const PCMBuffer& b) {
    std::lock_guard lock(m);
    heard.push_back(b.frameLength);
    cv.notify_all();
  });
  engine.start();
  auto heardCount = [&](std::size_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return heard.size() >= n; });
  };
  while (clock->waiters() == 0) std::this_thread::yield();
  {
    std::lock_guard lock(m);
    EXPECT_TRUE(heard.empty());  // nothing before its time
  }
  clock->advance(0.3);
  ASSERT_TRUE(heardCount(1));
  // The player reckons its next wait from the clock before it waits: moved meanwhile, the clock
  // would put the second buffer's time out of reach.
  while (clock->waiters() == 0) std::this_thread::yield();
  clock->advance(0.3);
  ASSERT_TRUE(heardCount(2));
  engine.stop();
  EXPECT_EQ(heard, (std::vector<std::size_t>{4096, 8000 - 4096}));
}

TEST_F(SimulatedSpeech, MicrophoneStartFailureIsTold) {
  testing_fixtures::write_wav(dir / "microphone.wav", 0.1);
  base::files::write_atomic(dir / "microphone.json", R"({"startError": "device busy"})");
  audio::AudioEngine engine;
  EXPECT_THROW(engine.start(), audio::AudioError);
}

}  // namespace
}  // namespace platform
