#pragma once
// Translation: language availability for a pair and translation sessions that take batches of
// requests. The simulated Mac translates from a scripted dictionary, sim_dir()/translation.json:
//   {
//     "installed": [["he", "en"], ...],   pairs whose languages are downloaded
//     "supported": [["he", "fr"], ...],   pairs that could be downloaded (besides he <-> en)
//     "dictionary": {"he>en": {"<line or word>": "<translation>"}, ...},
//     "fail": "<description>"             every batch fails with this
//   }
// A line is looked up whole, else word by word, keeping the words the dictionary lacks. Every
// batch sent is appended to sim_dir()/translation_requests.jsonl as one JSON array of
// {"text", "clientIdentifier"} objects, so tests see what was asked.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::translation {

enum class Status { installed, supported, unsupported };

struct Request {
  std::string sourceText;
  std::optional<std::string> clientIdentifier;
};

struct Response {
  std::string sourceText;
  std::string targetText;
  std::optional<std::string> clientIdentifier;
};

struct TranslationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// LanguageAvailability's status for translating from source to target (language identifiers).
Status availability(const std::string& source, const std::string& target);

// A session from an installed source language to a target.
class TranslationSession {
 public:
  TranslationSession(std::string source, std::string target);
  // One batch; responses in the order of the requests. Throws TranslationError.
  std::vector<Response> translations(const std::vector<Request>& batch) const;

 private:
  std::string source_;
  std::string target_;
};

// The language code of a language identifier ("zh-Hans" -> "zh"); "" for an empty one.
std::string language_code(const std::string& identifier);

}  // namespace platform::translation
