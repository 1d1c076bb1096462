#include "vimbry/heard.h"

#include <numeric>

#include "base/direction_marks.h"
#include "base/text.h"
#include "vimbry/output.h"
#include "vimbry/state.h"

namespace vimbry {

std::string cleaned(std::string_view text) {
  return base::text::strip(base::text::without_marks(text));
}

double meanConfidence(const std::vector<double>& confidences) {
  if (confidences.empty()) return 0;
  return std::accumulate(confidences.begin(), confidences.end(), 0.0) /
         static_cast<double>(confidences.size());
}

Heard::Heard(bool meeting, Write write) : meeting_(meeting), write_(std::move(write)) {}

void Heard::emit(const base::Json& line) {
  if (write_) {
    write_(line);
  } else {
    writeLine(line);
  }
}

void Heard::add(const std::string& code,
                const std::vector<platform::speech::TranscriptionRun>& text, bool final) {
  std::string plain;
  std::vector<double> confidences;
  for (const auto& run : text) {
    plain += run.text;
    if (run.confidence) confidences.push_back(*run.confidence);
  }
  if (meeting_) {
    said(code, plain, confidences, final);
    return;
  }
  {
    std::lock_guard held(lock_);
    if (final) {
      Piece& s = settled_[code];
      s.text += plain;
      s.confidences.insert(s.confidences.end(), confidences.begin(), confidences.end());
      guess_.erase(code);
    } else {
      guess_[code] = {plain, confidences};
    }
  }
  report();
}

void Heard::said(const std::string& code, const std::string& text,
                 const std::vector<double>& confidences, bool final) {
  std::string clean = cleaned(text);
  if (clean.empty() && final) return;
  base::Json line = {{"lang", code},
                     {"text", clean},
                     {"final", final},
                     {"confidence", meanConfidence(confidences)}};
  std::lock_guard held(lock_);
  emit(line);
}

void Heard::report() {
  std::lock_guard held(lock_);
  base::Json line = base::Json::object();
  for (auto [c, locale] : dictationLocales) {
    std::string code(c);
    Piece whole;
    for (auto* pieces : {&settled_, &guess_}) {
      auto it = pieces->find(code);
      if (it == pieces->end()) continue;
      whole.text += it->second.text;
      whole.confidences.insert(whole.confidences.end(), it->second.confidences.begin(),
                               it->second.confidences.end());
    }
    line[code] = base::Json::array({cleaned(whole.text), meanConfidence(whole.confidences)});
  }
  emit(line);
}

}  // namespace vimbry
