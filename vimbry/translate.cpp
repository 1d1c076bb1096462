#include "vimbry/translate.h"

#include <unicode/uchar.h>

#include <exception>
#include <vector>

#include "base/text.h"
#include "platform/model/natural_language.h"
#include "platform/speech/translation.h"
#include "vimbry/input.h"
#include "vimbry/output.h"

namespace vimbry {

namespace translation = platform::translation;

namespace {

// Something is left after spaces (any Unicode space separator) and tabs are trimmed.
bool hasWords(const std::string& line) {
  for (char32_t c : base::text::to_u32(line)) {
    if (c != U'\t' && !(u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR)) return true;
  }
  return false;
}

}  // namespace

std::string translated(const std::string& text, const std::string& target) {
  auto source = platform::natural_language::dominant_language(text);
  if (!source) throw Untranslated{"unableToIdentifyLanguage", 1};
  if (translation::language_code(*source) == translation::language_code(target)) return text;
  if (translation::availability(*source, target) != translation::Status::installed) {
    throw Untranslated{"notInstalled: " + *source + " -> " + translation::language_code(target),
                       4};
  }
  std::vector<std::string> lines = base::text::split(text, "\n");
  std::vector<translation::Request> batch;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (hasWords(lines[i])) batch.push_back({lines[i], std::to_string(i)});
  }
  std::vector<translation::Response> responses;
  try {
    responses = translation::TranslationSession(*source, target).translations(batch);
  } catch (const std::exception& e) {
    throw Untranslated{e.what(), 1};
  }
  for (const auto& response : responses) {
    if (!response.clientIdentifier) continue;
    try {
      std::size_t index = std::stoul(*response.clientIdentifier);
      if (index < lines.size()) lines[index] = response.targetText;
    } catch (const std::exception&) {
      // an identifier that names no line changes nothing
    }
  }
  return base::text::join(lines, "\n");
}

void translate(const std::string& language) {
  std::string text = base::text::valid_utf8(readAll());
  try {
    writeOut(translated(text, language));
  } catch (const Untranslated& u) {
    fail(u.message, u.status);
  }
}

}  // namespace vimbry
