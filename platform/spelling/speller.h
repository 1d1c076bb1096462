#pragma once
// One language's spelling engine: the corrections, guesses and completions of a word, ranked
// by a noisy-channel score, how common a word is (the frequency list) plus how likely the slip
// that turns it into the typed word is (SlipModel). Immutable once made, so any thread may ask.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spelling/spelling_index.h"
#include "platform/spelling/spelling_irregular.h"
#include "platform/spelling/spelling_slips.h"

namespace platform::spell {

// How the engine weighs frequency against slips, and how sure it must be to correct unasked.
struct Tuning {
  // The score of a form: edit_weight per unit of slip cost plus the log of its frequency
  // rank, so one plain edit weighs as much as a rank some 200 times commoner.
  double edit_weight = 5.4;
  double rank_smoothing = 42.2;
  // The rank of a form the frequency list lacks: one of the common word list, and another.
  double unranked = 132000;
  double rare = 475000;
  // Added to a possessive ("abundance's") for a word typed without an apostrophe: it ranks as
  // its word, and is far rarer.
  double possessive = 9.12;
  double rep_pair = 1.01;  // the affix file's own list of likely misspellings
  // Taken off the slip cost of a form that sounds as the typed word does, two edits away or
  // one: most misspellings spell the sound of the word.
  double sound_bonus = 0.12;
  double sound_bonus_near = 0.339;
  // Added to a form with a capital of its own (a name) for a word typed in small letters.
  double name_form = 0.6;
  // How far ahead the best form must be to be a correction made without asking, of the other
  // forms and the word left as typed (a rare word or name the lists lack, whose score is
  // as_typed) taken together: so a lone candidate far from what was typed is offered, never
  // put in its place, and nor is one of several near rivals however far behind the next is.
  double margin = 0.95;
  double as_typed = 23.5;
  // Whether the other forms are summed as likelihoods, or the next one alone is the rival: a
  // sum where a score is a log likelihood (frequency and slip together), the next form where
  // it is a slip's cost alone.
  bool sum_rivals = true;
  // Added to the margin per unit of the best form's own score: a form far from what was typed,
  // or rare, is a less sure guess than a common word one plain slip away.
  double margin_growth = 0.05;
  // A long word whose likeliest form within two edits scores above this, or that has none, is
  // searched three edits out for guesses: the more letters, the more slips.
  double third_edit_above = 15;
  // Added to the margin of a form three edits away: so far from what was typed, it is put in
  // place of the word only when nothing else comes near it.
  double far_margin = 3.2;
  // The slip cost of an irregular form typed with a regular ending ("teached" for "taught"):
  // the ending is spelled by rule, not slipped, so it is the likeliest of slips.
  double irregular = 0.3;
  SlipCosts slips;
};
// The tuning for a script: English is tuned on a list of common English misspellings; Hebrew
// has no frequency list, so only the slip's cost separates two forms, with a margin of its own.
Tuning default_tuning(Script script);

class Speller {
 public:
  struct Sources {
    Script script = Script::latin;
    std::vector<std::filesystem::path> word_lists;  // one form a line, as written
    std::filesystem::path frequencies;              // commonest first; may be empty or absent
    // Words in small letters commoner than the other forms: where the frequency list ends,
    // they rank above the rest. May be empty or absent.
    std::filesystem::path common;
    std::filesystem::path affixes;                  // the hunspell .aff file, for its REP pairs
    // The hunspell .dic file beside it, whose words `accepts` takes: the English forms are
    // filtered by the two, so they are among the files the forms are made from.
    std::filesystem::path dictionary;
    // English verbs and nouns whose past or plural is irregular; may be empty or absent.
    std::filesystem::path irregular;
    // Whether the dictionary accepts a form: filters the English lists, and checks a Hebrew
    // word made by putting prefix letters before a form.
    std::function<bool(const std::string&)> accepts;
    // The index of the forms made ahead from these files (SpellingIndex::write), mapped when
    // it was made from exactly them; else, with a line in the log, the forms are indexed here.
    std::filesystem::path prebuilt;
  };
  explicit Speller(Sources sources);
  // The same words, weighed otherwise: for tuning.
  Speller(const Speller& other, Tuning tuning);

  struct Scored {
    std::string word;  // in the typed word's letter case
    double score;      // lower is likelier
    // Three edits away: put in place of the word unasked only by a wider margin; as the
    // likelier rival of a nearer form, it keeps that one from being put there.
    bool far = false;
  };
  // Every form within two edits (one for a short word, three for a long one with no likely
  // form nearer), likeliest first, each once.
  std::vector<Scored> ranked(const std::string& typed) const;
  // The likeliest form when it is clearly ahead of the others, else none.
  std::optional<std::string> correction(const std::string& typed) const;
  std::vector<std::string> guesses(const std::string& typed) const;
  // The same, of the word's ranking made already.
  std::optional<std::string> correction(const std::string& typed,
                                        const std::vector<Scored>& ranked) const;
  static std::vector<std::string> guesses(const std::vector<Scored>& ranked);
  // The forms after the first taken together, as one score: a score is a negative log
  // likelihood, so theirs is that of their likelihoods summed (or the next form's, where the
  // tuning does not sum them). Infinite when there are none.
  double rivals(const std::vector<Scored>& ranked) const;
  // How far the first form, scored `best`, leads its rivals and the word left as typed: the
  // log of the odds on it against all of them.
  static double lead(double best, double rivals, double as_typed);
  // Forms longer than the partial word that begin with it, commonest first.
  std::vector<std::string> completions(const std::string& partial) const;

  const SpellingIndex& index() const { return *index_; }
  const Tuning& tuning() const { return tuning_; }

 private:
  struct Candidate;
  // The ranking of the forms within reach; `third` reaches a long word's third edit.
  std::vector<Scored> ranked(const std::string& typed, bool third) const;
  // The forms near `rest`, each filed with the prefix letters typed before it.
  void consider(std::vector<Candidate>& found, std::u32string_view sound,
                const std::string& prefix, std::u32string_view rest, double extra,
                bool third) const;

  Script script_;
  Tuning tuning_;
  std::vector<std::pair<std::u32string, std::u32string>> rep_;
  SlipModel model_;
  std::shared_ptr<const SpellingIndex> index_;
  std::shared_ptr<const IrregularForms> irregular_;
  std::function<bool(const std::string&)> accepts_;
};

// Every file the forms are made from, in the order of their digest: the word lists, the
// frequency and common lists, and the hunspell pair where it filters the forms.
std::vector<std::filesystem::path> forms_inputs(const Speller::Sources& sources);
// The digest of those files, which a prebuilt index records: lowercase hex SHA-256.
std::string forms_digest(const Speller::Sources& sources);
// Those files as the file system describes them, each path with its size and modification
// time (or as missing), which a prebuilt index records beside the digest: what the build
// itself compares to tell a changed list, read without reading the lists.
std::string forms_stamp(const Speller::Sources& sources);
// The index of every form the lists hold, ranked by the frequency lists, made in memory.
SpellingIndex index_forms(const Speller::Sources& sources);

}  // namespace platform::spell
