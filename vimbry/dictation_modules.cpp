#include "vimbry/dictation_modules.h"

#include <unistd.h>

#include <exception>

#include "vimbry/state.h"

namespace vimbry {

namespace speech = platform::speech;

namespace {

std::shared_ptr<speech::SpeechModule> dictationTranscriber(const std::string& locale) {
  return speech::SpeechModule::dictationTranscriber(
      locale, {.punctuation = true, .volatileResults = true, .confidence = true});
}

// A line of its own on standard error; the run goes on.
void tell(const std::string& line) {
  std::string whole = line + "\n";
  std::size_t done = 0;
  while (done < whole.size()) {
    ssize_t n = ::write(STDERR_FILENO, whole.data() + done, whole.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::shared_ptr<speech::SpeechModule> meetingTranscriber(const std::string& locale) {
  return speech::SpeechModule::speechTranscriber(
      locale, {.punctuation = false, .volatileResults = true, .confidence = true});
}

std::vector<SpeechModuleEntry> modules(bool meeting) {
  auto filter = process().commandLine.value("--lang");
  std::vector<SpeechModuleEntry> chosen;
  for (auto [code, locale] : dictationLocales) {
    if (filter && *filter != code) continue;
    std::string l(locale);
    chosen.push_back({std::string(code), meeting && code == "en" ? meetingTranscriber(l)
                                                                 : dictationTranscriber(l)});
  }
  return chosen;
}

std::vector<SpeechModuleEntry> installDictation(const std::vector<SpeechModuleEntry>& modules) {
  std::vector<SpeechModuleEntry> ready;
  for (const auto& entry : modules) {
    try {
      if (auto request = speech::assetInstallationRequest({entry.module})) {
        request->downloadAndInstall();
      }
      ready.push_back(entry);
    } catch (const std::exception& e) {
      tell("No " + entry.code + " dictation: " + e.what());
    }
  }
  return ready;
}

void installDictationMode() {
  auto wanted = modules(false);
  wanted.push_back({"en", meetingTranscriber("en-US")});
  installDictation(wanted);
}

}  // namespace vimbry
