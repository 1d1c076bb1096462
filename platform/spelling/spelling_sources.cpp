#include "platform/spelling/spelling_sources.h"

#include <filesystem>

#include "base/resources.h"
#include "base/text.h"

namespace platform::spell {
namespace {

namespace fs = std::filesystem;

constexpr const char* HUNSPELL_DICTIONARIES = "/usr/share/hunspell";

}  // namespace

const std::vector<Language>& delivered_languages() {
  static const auto* languages =
      new std::vector<Language>{{"en_US", "en", Script::latin}, {"he_IL", "he", Script::hebrew}};
  return *languages;
}

Speller::Sources delivered_sources(const Language& language) {
  const fs::path resources = base::resources_dir();
  const bool english = language.script == Script::latin;
  Speller::Sources s;
  s.script = language.script;
  if (english)
    s.word_lists = {resources / "words_en_forms.txt", resources / "words.txt"};
  else
    s.word_lists = {resources / ("words_" + language.short_name + ".txt")};
  // English has a list of its own here, spoken and written counts together: the typing
  // core's list, spoken counts alone, misses common written words ("portion", "aerial").
  s.frequencies = resources / (english ? "words_en_spelling_freq.txt"
                                       : "words_" + language.short_name + "_freq.txt");
  if (english) {
    s.common = resources / "words.txt";
    s.irregular = resources / "words_en_irregular.txt";
  }
  s.affixes = fs::path(HUNSPELL_DICTIONARIES) / (language.name + ".aff");
  s.dictionary = fs::path(HUNSPELL_DICTIONARIES) / (language.name + ".dic");
  s.prebuilt = prebuilt_index(language);
  return s;
}

std::filesystem::path prebuilt_index(const Language& language) {
  return base::built_resource("spelling_" + language.short_name + ".index");
}

bool hunspell_accepts(Hunspell& hunspell, Script script, const std::string& word) {
  if (script != Script::hebrew) return hunspell.spell(word);
  return hunspell.spell(
      base::text::replace_all(base::text::replace_all(word, "\u05F3", "'"), "\u05F4", "\""));
}

}  // namespace platform::spell
