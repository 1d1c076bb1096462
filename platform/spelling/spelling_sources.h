#pragma once
// The files each language's spelling engine is made from, as delivered with the program and
// its system: the spell checker reads them at start, and the build makes each language's index
// ahead from the same ones (make_spelling_index), so that the checker maps it.
#include <filesystem>
#include <string>

#include <hunspell/hunspell.hxx>

#include "platform/spelling/speller.h"

namespace platform::spell {

struct Language {
  std::string name;        // hunspell's dictionary, "en_US"
  std::string short_name;  // the lists' and the index's, "en"
  Script script;
};
// The languages the checker has an engine for.
const std::vector<Language>& delivered_languages();

// The language's lists, hunspell's dictionary beside them and the index made ahead. Leaves
// `accepts` for the caller, who owns the hunspell object it asks.
Speller::Sources delivered_sources(const Language& language);

// Where the build puts the language's index, made ahead from those sources.
std::filesystem::path prebuilt_index(const Language& language);

// Whether hunspell takes the word, as the checker asks it: Hebrew's dictionary writes geresh
// and gershayim as ASCII quotes. Hunspell objects are not safe for concurrent calls.
bool hunspell_accepts(Hunspell& hunspell, Script script, const std::string& word);

}  // namespace platform::spell
