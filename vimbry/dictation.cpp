#include "vimbry/dictation.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "base/clock.h"
#include "platform/speech/microphone.h"
#include "platform/stores/privacy.h"
#include "vimbry/dictation_modules.h"
#include "vimbry/output.h"
#include "vimbry/relaunch.h"
#include "vimbry/state.h"

namespace vimbry {

namespace audio = platform::audio;
namespace speech = platform::speech;

namespace {

constexpr std::size_t TAP_FRAMES = 4096;

// Standard input's content means nothing: only its end stops the recording.
void drainInput() {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

// One microphone buffer, converted once to the analyzers' format and given to every run. It
// neither waits nor takes Heard's lock, so the audio thread is never held up.
void feed(const audio::PCMBuffer& heard, audio::AudioConverter& converter,
          const audio::AudioFormat& target, const std::vector<ListeningRun>& runs) {
  const auto capacity = static_cast<std::size_t>(static_cast<double>(heard.frameLength) *
                                                 target.sampleRate / heard.format.sampleRate) +
                        1;
  auto converted = audio::PCMBuffer::make(target, capacity);
  if (!converted) return;
  const std::shared_ptr<const audio::PCMBuffer> input(std::shared_ptr<const audio::PCMBuffer>{},
                                                      &heard);
  bool given = false;
  converter.convert(*converted, [&](audio::InputStatus& status) {
    if (given) {
      status = audio::InputStatus::noDataNow;
      return std::shared_ptr<const audio::PCMBuffer>{};
    }
    given = true;
    status = audio::InputStatus::haveData;
    return input;
  });
  for (const auto& run : runs) run.input->put(converted);
}

[[noreturn]] void exitNow(int status) {
  std::fflush(nullptr);
  // Analyzer and result threads may still run: leave without destructors under them.
  std::_Exit(status);
}

}  // namespace

void startResults(ListeningRun& run, Heard& heard) {
  run.results = std::thread([module = run.module, code = run.code, &heard] {
    try {
      while (auto result = module->results().next()) {
        heard.add(code, result->runs, result->isFinal);
      }
    } catch (const std::exception&) {
      // a failing recogniser ends its own results; the other languages go on
    }
  });
}

void finishRuns(std::vector<ListeningRun>& runs, Heard& heard, bool meeting,
                const std::function<void(int)>& end) {
  std::atomic<bool> ended{false};
  auto endOnce = [&] {
    if (ended.exchange(true)) return;
    if (!meeting) heard.report();
    end(0);
  };
  base::Event finished;
  std::thread watchdog([&] {
    if (!finished.wait(meeting ? MEETING_FINISH_LIMIT : DICTATION_FINISH_LIMIT)) endOnce();
  });
  for (auto& run : runs) {
    run.input->finish();
    try {
      run.analyzer->finalizeAndFinishThroughEndOfInput();
    } catch (const std::exception&) {
      // what the analyzer cannot finish is lost; the other runs still finish
    }
    if (run.results.joinable()) run.results.join();
  }
  endOnce();
  finished.set();
  watchdog.join();
}

void dictate() {
  const Process& p = process();
  if (!p.commandLine.has("--disclaimed") && !p.insideApp) disclaimed();

  bool allowed = false;
  try {
    allowed = platform::privacy::request_audio_access();
  } catch (const std::exception&) {
    allowed = false;
  }
  if (!allowed) fail("The microphone is not allowed", 3);

  const auto ready = installDictation(modules(p.meeting));
  if (ready.empty()) fail("Dictation is not available", 2);
  speech::Modules chosen;
  for (const auto& entry : ready) chosen.push_back(entry.module);
  const auto format = speech::bestAvailableAudioFormat(chosen);
  if (!format) fail("Dictation is not available", 2);

  // Lives until the process ends, like the runs and the engine.
  auto* heard = new Heard(p.meeting);
  auto* runs = new std::vector<ListeningRun>(ready.size());
  for (std::size_t i = 0; i < ready.size(); ++i) {
    ListeningRun& run = (*runs)[i];
    run.code = ready[i].code;
    run.module = ready[i].module;
    startResults(run, *heard);
    run.input = std::make_shared<speech::AnalyzerInputStream>();
    run.analyzer = std::make_unique<speech::SpeechAnalyzer>(run.module);
    if (!p.words.empty()) {
      try {
        run.analyzer->setContext({p.words});
      } catch (const std::exception&) {
        // the recogniser listens without the user's words
      }
    }
    try {
      run.analyzer->start(run.input);
    } catch (const std::exception& e) {
      fail(e.what(), 1);
    }
  }

  auto* engine = new audio::AudioEngine();
  const audio::AudioFormat microphone = engine->inputFormat(0);
  std::shared_ptr<audio::AudioConverter> converter = audio::AudioConverter::make(microphone, *format);
  if (!converter) fail("Unusable microphone format", 1);
  engine->installTap(0, TAP_FRAMES, microphone,
                     [converter, target = *format, runs](const audio::PCMBuffer& buffer) {
                       feed(buffer, *converter, target, *runs);
                     });
  try {
    engine->start();
  } catch (const std::exception& e) {
    fail(e.what(), 1);
  }

  base::Event inputEnded;
  std::thread reader([&inputEnded] {
    drainInput();
    inputEnded.set();
  });
  inputEnded.wait(-1);
  reader.join();

  engine->stop();
  engine->removeTap(0);
  finishRuns(*runs, *heard, p.meeting, [](int status) { exitNow(status); });
  exitNow(0);
}

}  // namespace vimbry
