#pragma once
// The word knowledge every typing engine shares: which strings are English or Hebrew words,
// how common a word is, which words are names and which belong to the user. Pure lookup: the
// word lists are read once, at first use, and a list that cannot be read counts as empty.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/resources.h"
#include "core/word_index.h"

namespace core {

// Stripped from both ends of a word before it is judged. Not the apostrophe ("don't"), nor
// the carriage return.
inline constexpr std::string_view PUNCT = " \t\n\"`~!@#$%^&*()_+-=[]{}\\|;:,.<>/?";
// The five final forms, at the places of the letters that have them in FINAL_BASES.
inline constexpr std::u32string_view FINALS = U"\u05DA\u05DD\u05DF\u05E3\u05E5";     // ךםןףץ
inline constexpr std::u32string_view FINAL_BASES = U"\u05DB\u05DE\u05E0\u05E4\u05E6";  // כמנפצ
inline constexpr char32_t GERESH = U'\u05F3';
inline constexpr char32_t GERSHAYIM = U'\u05F4';

// File names inside the resources folder.
inline constexpr std::string_view ENGLISH_WORDS = "words.txt";
inline constexpr std::string_view SYSTEM_WORDS = "/usr/share/dict/words";
inline constexpr std::string_view HEBREW_WORDS = "words_he.txt";
inline constexpr std::string_view NAMES_FILE = "names.txt";
inline constexpr std::string_view ENGLISH_FREQ = "words_en_freq.txt";
inline constexpr std::string_view HEBREW_FREQ = "words_he_freq.txt";

inline constexpr int UNRANKED = 1'000'000;

// The full name of the login account (the first field of its GECOS entry), or nothing when
// the account cannot be looked up.
std::optional<std::string> account_full_name();

// One set of loaded word lists. Each list is read at its first use, once, safely when several
// threads ask at once.
class Lexicon {
 public:
  struct Sources {
    std::filesystem::path dir;                    // holds the lists named above
    std::vector<std::filesystem::path> english;   // tried in order until one opens
    std::function<std::optional<std::string>()> account_name = account_full_name;
  };
  explicit Lexicon(Sources sources);
  // The delivered lists, with the system word list as the English fall-back.
  static Sources delivered(const std::filesystem::path& dir = base::resources_dir());

  const WordIndex& english() const;
  const WordIndex& hebrew() const;
  const WordIndex& ranks() const;
  const std::unordered_map<std::string, std::string>& names() const;
  const std::unordered_set<std::string>& name_parts() const;

  // The tests over these lists; the free functions below ask the process's lexicon.
  bool is_english(std::string_view word) const;
  bool is_hebrew_word(std::string_view word) const;
  bool spelled_right(std::string_view text) const;

 private:
  Sources sources_;
  mutable std::once_flag english_once_, hebrew_once_, ranks_once_, names_once_, parts_once_;
  mutable WordIndex english_, hebrew_, ranks_;
  mutable std::unordered_map<std::string, std::string> names_;
  mutable std::unordered_set<std::string> name_parts_;
};

// The process's lexicon, made from the delivered lists at its first use.
const Lexicon& lexicon();
// Puts another lexicon in place for every later question (tests, or a start-up that found its
// lists elsewhere). Lexicons put aside stay alive, since a caller may still hold one.
void use_lexicon(std::shared_ptr<const Lexicon> lex);

// The word's rank among the most frequent words (lower is more frequent); UNRANKED when it is
// not among them.
int _word_rank(std::string_view word);
// Whether the process's lexicon holds the word among its English words, or its Hebrew words.
bool _is_english(std::string_view word);
bool _is_hebrew_word(std::string_view word);
// Whether the word is a name or the user's own: a built-in name, in the user's dictionary, a
// run of spelled words in camel case, or a part of a known name.
bool _personal(std::string_view word);

namespace detail {

const WordIndex& _english_words();
const WordIndex& _hebrew_words();
bool _is_hebrew(char32_t c);
bool _hebrew_plausible(std::string_view word);
const std::unordered_map<std::string, std::string>& _built_in_names();
const std::unordered_set<std::string>& _name_parts();
bool _camel_words(std::string_view word);
bool _spelled_right(std::string_view text);

// The word with the characters of PUNCT taken off both ends.
std::string _strip_punct(std::string_view word);

}  // namespace detail

// Adds the word to the user's dictionary when it needs an entry; a failed save is logged.
void learn(std::string_view word);
// "--words" and the dictionary's entries joined by line feeds, or nothing for an empty one.
std::vector<std::string> vocabulary();

}  // namespace core
