#include "core/read_aloud.h"

#include "base/text.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/focused_field.h"
#include "core/notices.h"

namespace core {
namespace text = base::text;
namespace {

bool has_latin_letter(std::u32string_view piece) {
  for (char32_t ch : piece) {
    if ((ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z')) return true;
    // Latin-1 and Latin Extended letters (accented Latin), leaving out × and ÷.
    if (ch >= 0xC0 && ch <= 0x24F && ch != 0xD7 && ch != 0xF7) return true;
  }
  return false;
}

// "he", "en" or "" for a piece without letters of either.
std::string language_of(std::u32string_view piece) {
  for (char32_t ch : piece) {
    if (text::is_hebrew_letter(ch)) return "he";
  }
  return has_latin_letter(piece) ? "en" : "";
}

}  // namespace

void toggle_speaking(TextControl& c, const std::optional<std::string>& given) {
  Backend& b = backend();
  if (b.notices().speaking()) {
    b.notices().stop_speaking();
    return;
  }
  if (c.paused || !b.offers(Op::speak)) return;
  auto self = c.shared_from_this();
  c.task_queue->put([self, given] { read_aloud(*self, given); });
}

void read_aloud(TextControl&, const std::optional<std::string>& given) {
  Backend& b = backend();
  std::string said = given ? *given : b.field().selected_text().value_or("");
  if (text::strip(said).empty()) return;
  b.notices().speak(speech_runs(said));
}

Combos speech_runs(const std::string& given) {
  const std::u32string s = text::to_u32(given);
  Combos runs;  // (language, text); "" while a run has no language yet
  std::size_t i = 0;
  while (i < s.size()) {
    // One piece: the white space before the first word, or a word with the white space after it.
    std::size_t end = i;
    while (end < s.size() && !text::is_space(s[end])) ++end;
    while (end < s.size() && text::is_space(s[end])) ++end;
    const std::u32string_view piece(s.data() + i, end - i);
    const std::string language = language_of(piece);
    const std::string piece_text = text::from_u32(piece);
    if (runs.empty() || (!language.empty() && !runs.back().first.empty() &&
                         language != runs.back().first)) {
      runs.emplace_back(language, piece_text);
    } else {
      if (runs.back().first.empty()) runs.back().first = language;
      runs.back().second += piece_text;
    }
    i = end;
  }
  Combos spoken;
  for (auto& [language, run] : runs) {
    std::string stripped = text::strip(run);
    if (stripped.empty()) continue;
    spoken.emplace_back(language.empty() ? "en" : language, std::move(stripped));
  }
  return spoken;
}

}  // namespace core
