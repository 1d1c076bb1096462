#pragma once
// The Speech framework's analyzer: transcriber modules (dictation and speech), their asset
// inventory and installation, the best audio format for a set of modules, analyzers fed from an
// input stream, contextual strings, and results with a final flag and per-run confidence.
//
// The simulated Mac recognises from a script, sim_dir()/speech.json, keyed to the audio
// timeline: a result is given once the analyzer has been fed audio up to its "at" (seconds);
// results marked "atEnd" come when the input ends; results due after the end of the audio are
// never heard.
//   {
//     "results": {"<locale>": [{"at": 0.4, "final": false,
//                               "runs": [{"text": "...", "confidence": 0.8}, {"text": "..."}]},
//                              {"atEnd": true, "final": true, "runs": [...]}]},
//     "assets":  {"installed": ["dictation he-IL"],            already there
//                 "fail": {"speech en-US": "<error>"},          the download fails
//                 "unsupported": ["dictation fr-FR"]},          asking for a request fails
//     "format": {"sampleRate": 16000, "channels": 1},  or "noFormat": true
//     "analyzerError": {"dictation en-US": "<error>"},   the analyzer fails to start
//     "contextError": "<error>",                          setting contextual strings fails
//     "resultsError": {"en-US": "<error>"},               the results end with this error
//     "finishSeconds": 0                                   finalising takes this long
//   }
// A module is named "<kind> <locale>" with kind "dictation" or "speech". Assets that the
// script does not list are downloaded on request and then kept in sim_dir()/speech_assets.json.
// What the program did is appended to sim_dir()/speech_record.jsonl, one JSON object a line:
// {"installed": "<module>"}, {"analyzer": "<module>", "contextualStrings": [...]}.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/speech/microphone.h"

namespace platform::speech {

struct SpeechError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An unbounded first-in first-out stream between threads: any thread puts without blocking,
// one reader takes until the stream is finished (or failed) and empty.
template <class T>
class Channel {
 public:
  void put(T value) {
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      items_.push_back(std::move(value));
    }
    changed_.notify_all();
  }
  void finish(std::optional<std::string> error = std::nullopt) {
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      finished_ = true;
      error_ = std::move(error);
    }
    changed_.notify_all();
  }
  // The next item; nothing at the end. Throws SpeechError when the stream ended with an error.
  std::optional<T> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !items_.empty() || finished_; });
    if (!items_.empty()) {
      T value = std::move(items_.front());
      items_.pop_front();
      return value;
    }
    if (error_) throw SpeechError(*error_);
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> items_;
  bool finished_ = false;
  std::optional<std::string> error_;
};

struct TranscriptionRun {
  std::string text;
  std::optional<double> confidence;  // the transcription-confidence attribute
};

struct TranscriptionResult {
  std::vector<TranscriptionRun> runs;  // the attributed text
  bool isFinal = false;
  std::string text() const;  // the characters
};

// A transcriber module and its options; its results come through results().
class SpeechModule {
 public:
  enum class Kind { dictation, speech };
  struct Options {
    bool punctuation = false;      // transcription option
    bool volatileResults = false;  // reporting option
    bool confidence = false;       // result attribute: transcription confidence
  };

  // DictationTranscriber (no content hints) and SpeechTranscriber.
  static std::shared_ptr<SpeechModule> dictationTranscriber(std::string locale, Options options);
  static std::shared_ptr<SpeechModule> speechTranscriber(std::string locale, Options options);

  const std::string& locale() const { return locale_; }
  const Options& options() const { return options_; }
  std::string name() const;  // "dictation he-IL", "speech en-US"
  Channel<TranscriptionResult>& results() { return results_; }

 private:
  SpeechModule(Kind kind, std::string locale, Options options)
      : kind_(kind), locale_(std::move(locale)), options_(options) {}
  Kind kind_;
  std::string locale_;
  Options options_;
  Channel<TranscriptionResult> results_;
};

using Modules = std::vector<std::shared_ptr<SpeechModule>>;

// AssetInventory: a request when assets must be downloaded for the modules, else nothing.
class AssetInstallationRequest {
 public:
  explicit AssetInstallationRequest(std::vector<std::string> names) : names_(std::move(names)) {}
  void downloadAndInstall();  // waits until done; throws SpeechError
 private:
  std::vector<std::string> names_;
};
std::optional<AssetInstallationRequest> assetInstallationRequest(const Modules& modules);

// The best audio format that every module takes; nothing when there is none.
std::optional<audio::AudioFormat> bestAvailableAudioFormat(const Modules& modules);

using AnalyzerInput = std::shared_ptr<const audio::PCMBuffer>;
using AnalyzerInputStream = Channel<AnalyzerInput>;

struct AnalysisContext {
  std::vector<std::string> contextualStrings;  // the general tag
};

class SpeechAnalyzer {
 public:
  explicit SpeechAnalyzer(std::shared_ptr<SpeechModule> module);
  ~SpeechAnalyzer();  // ends the input and waits for the analysis
  SpeechAnalyzer(const SpeechAnalyzer&) = delete;
  SpeechAnalyzer& operator=(const SpeechAnalyzer&) = delete;

  void setContext(const AnalysisContext& context);  // throws SpeechError
  void start(std::shared_ptr<AnalyzerInputStream> input);  // throws SpeechError
  // Waits until everything given before the input ended is analysed and its results given.
  void finalizeAndFinishThroughEndOfInput();

 private:
  void analyse();
  std::shared_ptr<SpeechModule> module_;
  std::shared_ptr<AnalyzerInputStream> input_;
  std::vector<std::string> contextualStrings_;
  std::thread worker_;
  base::Event done_;
  base::Event cancelled_;
};

}  // namespace platform::speech
