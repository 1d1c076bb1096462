#pragma once
// The system spell checker (NSSpellChecker's shared checker): spelling, guesses, the
// automatic correction and completions of a word, per language. Every range counts UTF-16
// units of the string it is given, as the platform's checker does; the spell document tag is
// always 0, so there is no per-document list of ignored words.
//
// The simulated Mac checks a word with hunspell and Debian's dictionaries ("en" → en_US, "he" →
// he_IL), and corrects, guesses and completes with a spelling engine of its own over every
// form those dictionaries accept (speller.h); a language without a dictionary finds nothing
// misspelled and nothing to offer.
// Tests may script the answer to one exact question (string, range, language) in place of
// the dictionary's, to stand for a checker that ranks by the sentence around the word.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/text_view.h"

namespace platform::spell {

class Speller;

inline constexpr long NOT_FOUND = LONG_MAX;

// checkSpellingOfString:startingAt:language:wrap:NO inSpellDocumentWithTag:0 wordCount: —
// the range of the first misspelled word at or after `start`; {NOT_FOUND, 0} when none.
NSRange check_spelling(const std::string& text, long start, const std::string& language);

// guessesForWordRange:inString:language:inSpellDocumentWithTag:0 — likeliest first.
std::vector<std::string> guesses(NSRange range, const std::string& text,
                                 const std::string& language);

// correctionForWordRange:inString:language:inSpellDocumentWithTag:0 — the correction the
// system would make by itself as the user types, or none.
std::optional<std::string> correction(NSRange range, const std::string& text,
                                      const std::string& language);

// completionsForPartialWordRange:inString:language:inSpellDocumentWithTag:0 — whole words
// that begin with the partial word, likeliest first.
std::vector<std::string> completions(NSRange range, const std::string& text,
                                     const std::string& language);

// Starts loading every language's dictionary on a thread of its own, as the system does when
// it starts, and says in the log as each language starts correcting. From then on no question
// waits for a load: a language still loading finds nothing misspelled and offers nothing.
// Without it, the first question loads what it needs.
void load_in_background();

namespace sim {

// Waits until every language's dictionary has loaded.
void wait_until_loaded();

// The language's spelling engine once loaded, or null: for measuring and tuning it.
const Speller* speller(const std::string& language);

struct Scripted {
  std::optional<std::vector<std::string>> guesses = std::nullopt;
  std::optional<std::optional<std::string>> correction = std::nullopt;
};
// The answers to questions about exactly this string, range and language.
void script(const std::string& text, NSRange range, const std::string& language,
            Scripted answers);
void reset_spelling();

}  // namespace sim

}  // namespace platform::spell
