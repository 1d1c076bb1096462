#pragma once
// The speech modules of a dictation or meeting run, and the installation of their assets.
#include <memory>
#include <string>
#include <vector>

#include "platform/speech/speech.h"

namespace vimbry {

// A language code of dictationLocales and the transcriber for its locale.
struct SpeechModuleEntry {
  std::string code;
  std::shared_ptr<platform::speech::SpeechModule> module;
};

// One module a language of dictationLocales, in order; with --lang only that code (a code that
// names no language gives none). English in a meeting uses the meeting transcriber, every other
// the dictation transcriber.
std::vector<SpeechModuleEntry> modules(bool meeting);

// The English meeting transcriber: volatile results with their confidence, no punctuation
// option.
std::shared_ptr<platform::speech::SpeechModule> meetingTranscriber(const std::string& locale);

// The modules whose assets are ready, in order; each that cannot be installed is told on
// standard error ("No <code> dictation: <error>") and left out.
std::vector<SpeechModuleEntry> installDictation(const std::vector<SpeechModuleEntry>& modules);

// --install-dictation: the dictation modules, then the English meeting module.
void installDictationMode();

}  // namespace vimbry
