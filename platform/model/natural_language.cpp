#include "platform/model/natural_language.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <array>
#include <map>
#include <utility>

#include "base/text.h"

namespace platform::natural_language {
namespace {

// Scripts that name one language on their own.
constexpr std::array<std::pair<UScriptCode, std::string_view>, 14> SCRIPT_LANGUAGES{{
    {USCRIPT_HEBREW, "he"},
    {USCRIPT_ARABIC, "ar"},
    {USCRIPT_CYRILLIC, "ru"},
    {USCRIPT_GREEK, "el"},
    {USCRIPT_HAN, "zh-Hans"},
    {USCRIPT_HIRAGANA, "ja"},
    {USCRIPT_KATAKANA, "ja"},
    {USCRIPT_HANGUL, "ko"},
    {USCRIPT_THAI, "th"},
    {USCRIPT_DEVANAGARI, "hi"},
    {USCRIPT_ARMENIAN, "hy"},
    {USCRIPT_GEORGIAN, "ka"},
    {USCRIPT_BENGALI, "bn"},
    {USCRIPT_TAMIL, "ta"},
}};

// Latin script is shared by many languages: the commonest short words tell them apart, and a
// Latin text with none of them counts as English.
struct LatinLanguage {
  std::string_view code;
  std::array<std::string_view, 12> words;
};

constexpr std::array<LatinLanguage, 6> LATIN_LANGUAGES{{
    {"en", {"the", "and", "is", "of", "to", "in", "it", "you", "that", "this", "with", "for"}},
    {"fr", {"le", "la", "les", "et", "est", "un", "une", "des", "je", "vous", "pas", "avec"}},
    {"de", {"der", "die", "das", "und", "ist", "ich", "nicht", "ein", "eine", "mit", "zu", "sie"}},
    {"es", {"el", "los", "las", "y", "es", "que", "una", "por", "con", "para", "yo", "del"}},
    {"it", {"il", "gli", "di", "che", "non", "sono", "per", "una", "della", "con", "io", "ed"}},
    {"pt", {"o", "os", "as", "e", "não", "uma", "com", "para", "eu", "você", "do", "da"}},
}};

std::string latin_language(std::string_view text) {
  std::map<std::string_view, int> votes;
  for (const auto& word : base::text::split_ws(base::text::casefold(text))) {
    std::string bare = base::text::strip_chars(word, ".,;:!?\"'()[]«»¿¡");
    for (const auto& language : LATIN_LANGUAGES) {
      for (auto w : language.words) {
        if (w == bare) ++votes[language.code];
      }
    }
  }
  std::string_view best = "en";
  int most = 0;
  for (const auto& language : LATIN_LANGUAGES) {  // table order breaks ties
    if (votes[language.code] > most) {
      most = votes[language.code];
      best = language.code;
    }
  }
  return std::string(best);
}

}  // namespace

std::optional<std::string> dominant_language(std::string_view text) {
  std::map<UScriptCode, int> letters;
  for (char32_t c : base::text::to_u32(base::text::valid_utf8(text))) {
    if (!u_isalpha(static_cast<UChar32>(c))) continue;
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_SUCCESS(status)) ++letters[script];
  }
  UScriptCode dominant = USCRIPT_INVALID_CODE;
  int most = 0;
  for (auto [script, count] : letters) {
    if (count > most) {
      most = count;
      dominant = script;
    }
  }
  if (most == 0) return std::nullopt;
  if (dominant == USCRIPT_LATIN) return latin_language(text);
  // Japanese writes Han characters among its kana.
  if (dominant == USCRIPT_HAN && (letters[USCRIPT_HIRAGANA] + letters[USCRIPT_KATAKANA]) > 0) {
    return "ja";
  }
  for (auto [script, code] : SCRIPT_LANGUAGES) {
    if (script == dominant) return std::string(code);
  }
  return std::nullopt;
}

}  // namespace platform::natural_language
