#include "platform/speech/translation.h"

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/system/sim_dir.h"

namespace platform::translation {
namespace {

base::Json script() { return read_sim_object(sim_dir() / "translation.json"); }

bool lists_pair(const base::Json& s, const char* key, const std::string& source,
                const std::string& target) {
  auto list = s.find(key);
  if (list == s.end() || !list->is_array()) return false;
  for (const auto& pair : *list) {
    if (pair.is_array() && pair.size() == 2 && pair[0] == source && pair[1] == target) {
      return true;
    }
  }
  return false;
}

// Hebrew and English can always be downloaded on the platform.
bool downloadable(const std::string& source, const std::string& target) {
  auto s = language_code(source), t = language_code(target);
  return (s == "he" && t == "en") || (s == "en" && t == "he");
}

std::string translated(const base::Json& words, const std::string& line) {
  auto whole = words.find(line);
  if (whole != words.end() && whole->is_string()) return whole->get<std::string>();
  std::vector<std::string> out;
  for (const auto& word : base::text::split(line, " ")) {
    auto w = words.find(word);
    out.push_back(w != words.end() && w->is_string() ? w->get<std::string>() : word);
  }
  return base::text::join(out, " ");
}

}  // namespace

std::string language_code(const std::string& identifier) {
  auto end = identifier.find_first_of("-_");
  return identifier.substr(0, end);
}

Status availability(const std::string& source, const std::string& target) {
  base::Json s = script();
  if (lists_pair(s, "installed", source, target)) return Status::installed;
  if (lists_pair(s, "supported", source, target) || downloadable(source, target)) {
    return Status::supported;
  }
  return Status::unsupported;
}

TranslationSession::TranslationSession(std::string source, std::string target)
    : source_(std::move(source)), target_(std::move(target)) {}

std::vector<Response> TranslationSession::translations(const std::vector<Request>& batch) const {
  base::Json s = script();
  base::Json sent = base::Json::array();
  for (const auto& r : batch) {
    sent.push_back({{"text", r.sourceText},
                    {"clientIdentifier", r.clientIdentifier ? base::Json(*r.clientIdentifier)
                                                            : base::Json(nullptr)}});
  }
  base::files::make_private_dir(sim_dir());
  base::files::append(sim_dir() / "translation_requests.jsonl",
                      base::dump(sent, {.compact = true, .ensure_ascii = false}) + "\n");
  if (auto fail = s.find("fail"); fail != s.end() && fail->is_string()) {
    throw TranslationError(fail->get<std::string>());
  }
  if (!lists_pair(s, "installed", source_, target_)) {
    throw TranslationError("Unable to translate: the languages are not installed");
  }
  base::Json words = base::Json::object();
  if (auto d = s.find("dictionary"); d != s.end() && d->is_object()) {
    auto pair = d->find(source_ + ">" + target_);
    if (pair != d->end() && pair->is_object()) words = *pair;
  }
  std::vector<Response> responses;
  for (const auto& r : batch) {
    responses.push_back({r.sourceText, translated(words, r.sourceText), r.clientIdentifier});
  }
  return responses;
}

}  // namespace platform::translation
