#pragma once
// How likely a typed word is as a slip for a dictionary word: the error half of the spelling
// engine's noisy-channel score. A cost of 0 is the word itself; one plain edit (a letter
// changed, added or dropped) costs about 1, and the slips people make most cost less: a
// neighbouring key on the layout the word was typed on, two neighbours swapped (or two letters
// across one, or one letter typed two places off), a doubled or undoubled letter, a vowel for a
// vowel (cheaper where vowels sound alike: unstressed, or before an r) or left out, an r left
// out after a vowel, a silent e added, English letters that sound alike, a contraction's
// apostrophe left out, the affix file's REP pairs; in Hebrew the final and non-final forms of a
// letter, letters that sound alike, and a ו or י added or dropped (full and defective
// spelling). A first letter is rarely wrong, so an edit there costs more.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::spell {

enum class Script { latin, hebrew };

// What each kind of slip costs, a letter typed that the word has not costing 1. The defaults
// are tuned on a list of common English misspellings (bench/spelling_eval.cpp --tune); Hebrew
// has its own (default_tuning in speller.h).
struct SlipCosts {
  // A letter changed, typed that the word has not, or left out.
  double substitution = 1.1;
  double insertion = 1.0;
  double omission = 0.585;
  double neighbour_key = 0.95;
  double swapped = 0.5;
  // Two vowels swapped ("recieve", "wierd"): a spelling that is remembered wrong, commoner
  // than a finger's swap of two neighbours.
  double swapped_vowels = 0.29;
  // Two letters swapped across the one between them ("revelant").
  double swapped_across = 1.5;
  // One letter typed two places from its own, past two neighbours ("tyhe" for "they").
  double moved = 1.0;
  double doubling = 0.26;
  double vowel_for_vowel = 1.09;
  // A vowel for a vowel past the word's first syllable: unstressed vowels all sound alike
  // ("definate", "dependant", "calculater"), so their letter is guessed.
  double vowel_unstressed = 0.88;
  // A vowel for a vowel before an r: "er", "or", "ar", "ur" sound alike ("calculater").
  double vowel_before_r = 0.6;
  double stray_plural = 0.13;     // added to an "s" typed after a whole word, past_end too
  double vowel_omission = 0.495;  // an English vowel left out ("definitly")
  // An r left out after a vowel, where many speakers do not sound it ("suprise").
  double r_omission = 0.45;
  double vowel_insertion = 1.35;  // a vowel typed that the word has not
  double sound_sub = 0.61;        // c for s, s for z, i for y... ("adviced")
  double apostrophe = 0.94;       // left out of a contraction ("wasnt")
  double first_letter = 0.554;    // added to an edit of the first letter
  // Added to a letter typed after the whole word ("additionaly" is rarely "additional"): an
  // ending is typed on purpose.
  double past_end = 0.495;
  // An "e" typed after a word's end, past_end aside: written as a silent e ("heroe").
  double silent_e = 0.4;
  double final_form = 0.05;
  double sounds_alike = 0.3;
  double full_spelling = 0.28;  // a ו or י added or dropped
};

class SlipModel {
 public:
  // rep: the affix file's REP pairs (typed, meant), already lower-cased.
  SlipModel(Script script, std::vector<std::pair<std::u32string, std::u32string>> rep,
            SlipCosts costs = {});

  // The weighted restricted edit distance from what was meant to what was typed.
  double cost(std::u32string_view meant, std::u32string_view typed) const;
  // The typed word with one REP pair applied, each place and pair in turn.
  std::vector<std::u32string> rep_variants(std::u32string_view typed) const;
  // The sound of an English word, letters that sound alike folded together; empty in Hebrew.
  std::u32string sound_key(std::u32string_view word) const;

  Script script() const { return script_; }

 private:
  // unstressed_from: where the meant word's first syllable's vowels end.
  double substitution(std::u32string_view meant, std::size_t at, char32_t typed,
                      std::size_t unstressed_from) const;
  double insertion(std::u32string_view typed, std::size_t at) const;
  double omission(std::u32string_view meant, std::size_t at) const;
  bool doubles(char32_t c) const;

  Script script_;
  std::vector<std::pair<std::u32string, std::u32string>> rep_;
  SlipCosts k_;
};

// The REP pairs of a hunspell affix file, in its order (a pair whose meant side holds a space,
// written "_", is left out: a correction is one word). None for a file without them.
std::vector<std::pair<std::u32string, std::u32string>> read_rep_pairs(const std::string& aff);

// The restricted (optimal string alignment) edit distance, or limit + 1 once it exceeds limit.
int edit_distance(std::u32string_view a, std::u32string_view b, int limit);

}  // namespace platform::spell
