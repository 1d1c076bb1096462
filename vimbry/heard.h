#pragma once
// What the recognisers heard, and the dictation and meeting lines written from it. One lock
// guards the texts and the writing of every line, so lines never mix and each dictation line
// shows one consistent state.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "platform/speech/speech.h"

namespace vimbry {

// Right-to-left and left-to-right marks removed, then white space and line breaks trimmed.
std::string cleaned(std::string_view text);
// The arithmetic mean, or 0 for none.
double meanConfidence(const std::vector<double>& confidences);

class Heard {
 public:
  using Write = std::function<void(const base::Json& line)>;
  // Lines go to standard output unless a test gives a writer.
  explicit Heard(bool meeting, Write write = {});

  // One result of the module for the language code.
  void add(const std::string& code, const std::vector<platform::speech::TranscriptionRun>& text,
           bool final);
  // One meeting line; a final result that is empty once cleaned writes nothing.
  void said(const std::string& code, const std::string& text,
            const std::vector<double>& confidences, bool final);
  // One dictation line: for each language the settled text followed by the guess, cleaned,
  // with the mean confidence of all their runs.
  void report();

 private:
  struct Piece {
    std::string text;
    std::vector<double> confidences;
  };
  void emit(const base::Json& line);  // with lock held

  const bool meeting_;
  Write write_;
  std::mutex lock_;
  std::map<std::string, Piece> settled_;
  std::map<std::string, Piece> guess_;
};

}  // namespace vimbry
