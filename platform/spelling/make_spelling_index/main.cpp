// Makes a language's spelling index ahead, from the delivered lists and hunspell's dictionary,
// as the spell checker would make it at every start, into the file the checker maps:
//   make_spelling_index <language> <index file> <dependency file>
// The dependency file names every file the index was made from, for the build to make it again
// when one of them changes.
#include <cstdio>
#include <exception>
#include <string>

#include "base/files.h"
#include "base/text.h"
#include "platform/spelling/spelling_sources.h"

namespace spell = platform::spell;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_spelling_index <language> <index file> <dependency file>\n");
    return 2;
  }
  const std::string wanted = argv[1], index_file = argv[2], depfile = argv[3];
  for (const spell::Language& language : spell::delivered_languages()) {
    if (language.short_name != wanted) continue;
    try {
      spell::Speller::Sources sources = spell::delivered_sources(language);
      if (!base::files::exists(sources.affixes) || !base::files::exists(sources.dictionary))
        throw std::runtime_error("hunspell's " + language.name + " dictionary is not installed");
      Hunspell hunspell(sources.affixes.c_str(), sources.dictionary.c_str());
      sources.accepts = [&](const std::string& word) {
        return spell::hunspell_accepts(hunspell, language.script, word);
      };
      spell::index_forms(sources).write(index_file, spell::forms_digest(sources),
                                        spell::forms_stamp(sources));
      auto escaped = [](const std::string& path) { return base::text::replace_all(path, " ", "\\ "); };
      std::string deps = escaped(index_file) + ":";
      for (const auto& input : spell::forms_inputs(sources))
        if (base::files::exists(input)) deps += " " + escaped(input.string());
      base::files::write_atomic(depfile, deps + "\n", 0644);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "make_spelling_index %s: %s\n", wanted.c_str(), e.what());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "make_spelling_index: no language %s\n", wanted.c_str());
  return 2;
}
