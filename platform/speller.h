#pragma once
// One language's spelling engine: the corrections, guesses and completions of a word, ranked
// by a noisy-channel score, how common a word is (the frequency list) plus how likely the slip
// that turns it into the typed word is (SlipModel). Immutable once made, so any thread may ask.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/spelling_index.h"
#include "platform/spelling_slips.h"

namespace platform::spell {

class Speller {
 public:
  struct Sources {
    Script script = Script::latin;
    std::vector<std::filesystem::path> word_lists;  // one form a line, as written
    std::filesystem::path frequencies;              // commonest first; may be empty or absent
    std::filesystem::path affixes;                  // the hunspell .aff file, for its REP pairs
    // Whether the dictionary accepts a form: filters the English lists, and checks a Hebrew
    // word made by putting prefix letters before a form.
    std::function<bool(const std::string&)> accepts;
  };
  explicit Speller(Sources sources);

  struct Scored {
    std::string word;  // in the typed word's letter case
    double score;      // lower is likelier
  };
  // Every form within two edits (one for a short word), likeliest first, each once.
  std::vector<Scored> ranked(const std::string& typed) const;
  // The likeliest form when it is clearly ahead of the next one, else none.
  std::optional<std::string> correction(const std::string& typed) const;
  std::vector<std::string> guesses(const std::string& typed) const;
  // Forms longer than the partial word that begin with it, commonest first.
  std::vector<std::string> completions(const std::string& partial) const;

  const SpellingIndex& index() const { return index_; }

 private:
  struct Candidate;
  // The forms near `rest`, each filed with the prefix letters typed before it.
  void consider(std::vector<Candidate>& found, std::u32string_view sound,
                const std::string& prefix, std::u32string_view rest, double extra) const;

  Script script_;
  SlipModel model_;
  SpellingIndex index_;
  std::function<bool(const std::string&)> accepts_;
};

}  // namespace platform::spell
