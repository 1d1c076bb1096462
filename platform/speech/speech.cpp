#include "platform/speech/speech.h"

#include <algorithm>

#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform::speech {
namespace {

base::Json script() { return read_sim_object(sim_dir() / "speech.json"); }

// The value at a path of object keys, or null.
base::Json at(const base::Json& j, std::initializer_list<std::string> keys) {
  const base::Json* node = &j;
  for (const auto& k : keys) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(k);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return *node;
}

bool lists(const base::Json& list, const std::string& name) {
  return list.is_array() && std::find(list.begin(), list.end(), name) != list.end();
}

void record(const base::Json& entry) {
  base::files::make_private_dir(sim_dir());
  base::files::append(sim_dir() / "speech_record.jsonl",
                      base::dump(entry, {.compact = true, .ensure_ascii = false}) + "\n");
}

std::filesystem::path kept_assets() { return sim_dir() / "speech_assets.json"; }

TranscriptionResult scripted_result(const base::Json& entry, const SpeechModule::Options& o) {
  TranscriptionResult result;
  result.isFinal = entry.value("final", false);
  for (const auto& run : at(entry, {"runs"})) {
    if (!run.is_object()) continue;
    TranscriptionRun r{run.value("text", std::string()), std::nullopt};
    if (o.confidence && run.contains("confidence") && run["confidence"].is_number()) {
      r.confidence = run["confidence"].get<double>();
    }
    result.runs.push_back(std::move(r));
  }
  return result;
}

}  // namespace

std::string TranscriptionResult::text() const {
  std::string s;
  for (const auto& run : runs) s += run.text;
  return s;
}

std::shared_ptr<SpeechModule> SpeechModule::dictationTranscriber(std::string locale,
                                                                 Options options) {
  return std::shared_ptr<SpeechModule>(new SpeechModule(Kind::dictation, std::move(locale), options));
}

std::shared_ptr<SpeechModule> SpeechModule::speechTranscriber(std::string locale,
                                                              Options options) {
  return std::shared_ptr<SpeechModule>(new SpeechModule(Kind::speech, std::move(locale), options));
}

std::string SpeechModule::name() const {
  return (kind_ == Kind::dictation ? "dictation " : "speech ") + locale_;
}

std::optional<AssetInstallationRequest> assetInstallationRequest(const Modules& modules) {
  base::Json s = script();
  base::Json kept = read_sim_object(kept_assets());
  std::vector<std::string> missing;
  for (const auto& m : modules) {
    std::string name = m->name();
    if (lists(at(s, {"assets", "unsupported"}), name)) {
      throw SpeechError("The locale " + m->locale() + " is not supported by " + name);
    }
    if (lists(at(s, {"assets", "installed"}), name) || lists(at(kept, {"installed"}), name)) {
      continue;
    }
    missing.push_back(name);
  }
  if (missing.empty()) return std::nullopt;
  return AssetInstallationRequest(std::move(missing));
}

void AssetInstallationRequest::downloadAndInstall() {
  base::Json fail = at(script(), {"assets", "fail"});
  for (const auto& name : names_) {
    if (fail.is_object() && fail.contains(name) && fail[name].is_string()) {
      throw SpeechError(fail[name].get<std::string>());
    }
  }
  base::files::make_private_dir(sim_dir());
  base::files::FileLock lock(sim_dir() / "speech_assets.json.lock");
  base::Json kept = read_sim_object(kept_assets());
  if (!kept["installed"].is_array()) kept["installed"] = base::Json::array();
  for (const auto& name : names_) {
    if (!lists(kept["installed"], name)) kept["installed"].push_back(name);
    record({{"installed", name}});
  }
  base::files::write_atomic(kept_assets(), base::dump(kept, {.indent = 2}));
}

std::optional<audio::AudioFormat> bestAvailableAudioFormat(const Modules& modules) {
  if (modules.empty()) return std::nullopt;
  base::Json s = script();
  if (s.value("noFormat", false)) return std::nullopt;
  audio::AudioFormat format{16000, 1, audio::AudioFormat::Common::int16};
  base::Json f = at(s, {"format"});
  if (f.is_object()) {
    format.sampleRate = f.value("sampleRate", format.sampleRate);
    format.channels = f.value("channels", format.channels);
  }
  if (!format.valid()) return std::nullopt;
  return format;
}

SpeechAnalyzer::SpeechAnalyzer(std::shared_ptr<SpeechModule> module) : module_(std::move(module)) {}

SpeechAnalyzer::~SpeechAnalyzer() {
  if (input_) input_->finish();
  cancelled_.set();
  if (worker_.joinable()) worker_.join();
}

void SpeechAnalyzer::setContext(const AnalysisContext& context) {
  base::Json error = at(script(), {"contextError"});
  if (error.is_string()) throw SpeechError(error.get<std::string>());
  contextualStrings_ = context.contextualStrings;
}

void SpeechAnalyzer::start(std::shared_ptr<AnalyzerInputStream> input) {
  base::Json error = at(script(), {"analyzerError", module_->name()});
  if (error.is_string()) throw SpeechError(error.get<std::string>());
  record({{"analyzer", module_->name()}, {"contextualStrings", contextualStrings_}});
  input_ = std::move(input);
  worker_ = std::thread([this] { analyse(); });
}

void SpeechAnalyzer::analyse() {
  base::Json s = script();
  base::Json timeline = at(s, {"results", module_->locale()});
  if (!timeline.is_array()) timeline = base::Json::array();
  const auto& options = module_->options();
  std::size_t next = 0;
  auto give = [&](const base::Json& entry) {
    TranscriptionResult r = scripted_result(entry, options);
    if (r.isFinal || options.volatileResults) module_->results().put(std::move(r));
  };
  double heard = 0;
  while (auto buffer = input_->next()) {
    if (*buffer && (*buffer)->format.sampleRate > 0) {
      heard += static_cast<double>((*buffer)->frameLength) / (*buffer)->format.sampleRate;
    }
    while (next < timeline.size() && !timeline[next].value("atEnd", false) &&
           timeline[next].value("at", 0.0) <= heard) {
      give(timeline[next++]);
    }
  }
  for (; next < timeline.size(); ++next) {
    if (timeline[next].value("atEnd", false)) give(timeline[next]);
  }
  double finishing = s.value("finishSeconds", 0.0);
  if (finishing > 0) cancelled_.wait(finishing);
  base::Json error = at(s, {"resultsError", module_->locale()});
  module_->results().finish(error.is_string() ? std::optional(error.get<std::string>())
                                              : std::nullopt);
  done_.set();
}

void SpeechAnalyzer::finalizeAndFinishThroughEndOfInput() {
  if (worker_.joinable()) done_.wait(-1);
}

}  // namespace platform::speech
