#include "core/lexicon.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>

#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/settings.h"
#include "core/spelling_role.h"
#include "core/word_letters.h"

namespace core {

namespace fs = std::filesystem;
namespace text = base::text;

namespace {

struct Suffix {
  std::string_view ending;
  std::string_view base;
};
// Endings through which an inflected word is found by its base, in the order they are tried.
constexpr std::array<Suffix, 16> _SUFFIXES{{
    {"s", ""},   {"es", ""},   {"ies", "y"}, {"d", ""},   {"ed", ""},  {"ied", "y"},
    {"ing", ""}, {"ing", "e"}, {"'s", ""},   {"'re", ""}, {"'ve", ""}, {"'ll", ""},
    {"'d", ""},  {"'m", ""},   {"n't", ""},  {"'t", ""},
}};

constexpr std::u32string_view HEBREW_PREFIXES = U"\u05D5\u05D1\u05DC\u05DE\u05E9\u05D4\u05DB";  // ובלמשהכ

// The line without the white space around it. Only a line that starts or ends with a character
// whose first byte can begin a non-ASCII space goes through the general Unicode strip.
std::string_view strip_line(std::string_view line, std::string& scratch) {
  const auto ascii_space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F); };
  while (!line.empty() && ascii_space(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  while (!line.empty() && ascii_space(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  if (line.empty()) return line;
  std::size_t last = line.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(line[last]) & 0xC0) == 0x80) --last;
  const auto may_be_space = [](unsigned char lead) { return lead == 0xC2 || (lead >= 0xE1 && lead <= 0xE3); };
  if (!may_be_space(static_cast<unsigned char>(line.front())) &&
      !may_be_space(static_cast<unsigned char>(line[last])))
    return line;
  scratch = text::strip(line);
  return scratch;
}

// The list's whole text, or nothing when it cannot be opened. Bytes that do not decode are
// dropped when drop_bad is set; otherwise a file that does not decode cannot be read.
std::optional<std::string> read_list(const fs::path& path, bool drop_bad) {
  std::optional<std::string> data;
  try {
    data = base::files::read(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!data || text::is_valid_utf8(*data)) return data;
  if (!drop_bad) return std::nullopt;
  // A word list holds no U+FFFD of its own, so every one is a replaced bad byte.
  return text::replace_all(text::valid_utf8(*data), "\uFFFD", "");
}

// Sizes the index once for every line of the list.
void reserve_for(WordIndex& index, std::string_view list) {
  const auto lines = static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')) + 1;
  index.reserve(index.size() + lines, list.size());
}

// Calls on_line with every stripped line, blank ones included, in order.
template <class F>
void each_line(std::string_view s, F&& on_line) {
  std::string scratch;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\n' && s[i] != '\r') continue;
    on_line(strip_line(s.substr(start, i - start), scratch));
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < s.size()) on_line(strip_line(s.substr(start), scratch));
}

// Adds words to an index in order, each a few words after its memory was asked for.
class Feeder {
 public:
  explicit Feeder(WordIndex& index) : index_(index) {}
  ~Feeder() {
    for (; done_ < queued_; ++done_) insert_next();
  }
  void add(std::string_view word, std::uint32_t value = 0) {
    if (queued_ - done_ == AHEAD) insert_next(), ++done_;
    Pending& p = ring_[queued_++ % AHEAD];
    p.word.assign(word);
    p.value = value;
    index_.prefetch(word);
  }

 private:
  static constexpr std::size_t AHEAD = 16;
  struct Pending {
    std::string word;
    std::uint32_t value = 0;
  };
  void insert_next() {
    const Pending& p = ring_[done_ % AHEAD];
    index_.insert(p.word, p.value);
  }
  WordIndex& index_;
  std::array<Pending, AHEAD> ring_;
  std::size_t queued_ = 0, done_ = 0;
};

// Lower case, without the Unicode case tables for the ASCII words that make up the lists.
std::string_view lowered(std::string_view word, std::string& scratch) {
  if (!is_ascii(word)) {
    scratch = text::lower(word);
    return scratch;
  }
  if (std::none_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return word;
  scratch.assign(word);
  for (char& c : scratch)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return scratch;
}

std::vector<std::string> dictionary_entries() {
  std::vector<std::string> out;
  try {
    const auto config = settings();
    const auto it = config->find("dictionary");
    if (it == config->end() || !it->is_array()) return out;
    for (const auto& entry : *it)
      if (entry.is_string()) out.push_back(entry.get<std::string>());
  } catch (const std::exception& e) {
    base::log::failed("Reading the dictionary", e);
  }
  return out;
}

// The lower-case forms of the dictionary's entries, made again only when the settings change,
// since every word typed asks it.
bool in_dictionary(const std::string& word_lowered) {
  static std::mutex mu;
  static std::shared_ptr<const base::Json> source;
  static std::unordered_set<std::string> entries;
  std::shared_ptr<const base::Json> config;
  try {
    config = settings();
  } catch (const std::exception& e) {
    base::log::failed("Reading the dictionary", e);
    return false;
  }
  std::lock_guard lock(mu);
  if (config != source) {
    entries.clear();
    const auto it = config->find("dictionary");
    if (it != config->end() && it->is_array())
      for (const auto& entry : *it)
        if (entry.is_string()) entries.insert(text::lower(entry.get<std::string>()));
    source = config;
  }
  return entries.contains(word_lowered);
}

// The spell checker's word on a word that no list holds.
bool spell_checker_accepts(const std::string& word, const std::string& language) {
  try {
    if (!has_backend() || !backend().offers(Op::guesses)) return false;
    return backend().spelling().guesses(word, language).empty() &&
           !backend().spelling().correction(word, language);
  } catch (const std::exception& e) {
    base::log::failed("Asking the spell checker", e);
    return false;
  }
}

// Hebrew letters, geresh and gershayim only, finals only last, never a letter ending in the
// form that has a final one.
bool plausible(std::u32string_view w) {
  bool any_letter = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char32_t c = w[i];
    if (text::is_hebrew_letter(c)) {
      any_letter = true;
      if (FINALS.find(c) != std::u32string_view::npos && i + 1 != w.size()) return false;
    } else if (c != GERESH && c != GERSHAYIM) {
      return false;
    }
  }
  return any_letter && FINAL_BASES.find(w.back()) == std::u32string_view::npos;
}

std::mutex& lexicon_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::shared_ptr<const Lexicon>>& kept_lexicons() {
  static std::vector<std::shared_ptr<const Lexicon>> kept;
  return kept;
}
std::atomic<const Lexicon*> current_lexicon{nullptr};

}  // namespace

std::optional<std::string> account_full_name() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return std::nullopt;
  std::string gecos = found->pw_gecos ? found->pw_gecos : "";
  return gecos.substr(0, gecos.find(','));  // the other fields are room and telephones
}

// ---- The lists

Lexicon::Lexicon(Sources sources) : sources_(std::move(sources)) {}

Lexicon::Sources Lexicon::delivered(const fs::path& dir) {
  return Sources{dir, {dir / ENGLISH_WORDS, fs::path(SYSTEM_WORDS)}, account_full_name};
}

const WordIndex& Lexicon::english() const {
  std::call_once(english_once_, [this] {
    for (const fs::path& path : sources_.english) {
      const auto list = read_list(path, true);
      if (!list) continue;
      reserve_for(english_, *list);
      std::string scratch;
      Feeder feed(english_);
      each_line(*list, [&](std::string_view line) {
        if (!line.empty()) feed.add(lowered(line, scratch));
      });
      break;
    }
  });
  return english_;
}

const WordIndex& Lexicon::hebrew() const {
  std::call_once(hebrew_once_, [this] {
    const auto list = read_list(sources_.dir / HEBREW_WORDS, false);
    if (!list) return;
    reserve_for(hebrew_, *list);
    Feeder feed(hebrew_);
    each_line(*list, [&](std::string_view line) {
      if (!line.empty()) feed.add(line);
    });
  });
  return hebrew_;
}

const WordIndex& Lexicon::ranks() const {
  std::call_once(ranks_once_, [this] {
    for (std::string_view name : {ENGLISH_FREQ, HEBREW_FREQ}) {
      const auto list = read_list(sources_.dir / name, false);
      if (!list) continue;
      reserve_for(ranks_, *list);
      std::uint32_t rank = 0;
      Feeder feed(ranks_);
      each_line(*list, [&](std::string_view line) {
        if (!line.empty()) feed.add(line, rank);  // a word already ranked keeps its rank
        ++rank;
      });
    }
  });
  return ranks_;
}

const std::unordered_map<std::string, std::string>& Lexicon::names() const {
  std::call_once(names_once_, [this] {
    if (const auto list = read_list(sources_.dir / NAMES_FILE, false)) {
      each_line(*list, [&](std::string_view line) {
        if (!line.empty() && line[0] != '#') names_[text::lower(line)] = std::string(line);
      });
    }
    std::optional<std::string> full;
    try {
      if (sources_.account_name) full = sources_.account_name();
    } catch (const std::exception&) {
      full.reset();  // an account that cannot be looked up adds nothing
    }
    if (!full) return;
    const std::string& s = *full;
    for (std::size_t i = 0; i < s.size();) {
      std::size_t j = i;
      while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])) &&
             static_cast<unsigned char>(s[j]) < 0x80)
        ++j;
      if (j - i >= 3) names_[text::lower(s.substr(i, j - i))] = s.substr(i, j - i);
      i = j == i ? i + 1 : j;
    }
  });
  return names_;
}

const std::unordered_set<std::string>& Lexicon::name_parts() const {
  std::call_once(parts_once_, [this] {
    for (const auto& [lowered, written] : names()) {
      if (lowered.find(' ') == std::string::npos) continue;
      const std::vector<std::string> words = text::split_ws(lowered);
      for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (!spelled_right(words[i])) name_parts_.insert(words[i]);
    }
  });
  return name_parts_;
}

bool Lexicon::is_english(std::string_view word) const {
  const WordIndex& words = english();
  if (words.empty()) return false;
  std::string scratch;
  const std::string_view w = lowered(word, scratch);
  if (words.contains(w)) return true;
  const std::size_t length = is_ascii(w) ? w.size() : text::length(w);
  std::string base;
  for (const Suffix& s : _SUFFIXES) {
    if (!w.ends_with(s.ending)) continue;
    const std::size_t need = s.ending.find('\'') != std::string_view::npos ? 1 : 2;
    if (length < s.ending.size() + need) continue;
    base.assign(w.substr(0, w.size() - s.ending.size()));
    base += s.base;
    if (words.contains(base)) return true;
  }
  return false;
}

bool Lexicon::is_hebrew_word(std::string_view word) const {
  const std::u32string w = text::to_u32(word);
  for (std::size_t i = 2; i < w.size(); ++i)
    if (w[i] == w[i - 1] && w[i] == w[i - 2]) return false;
  if (!plausible(w)) return false;
  const WordIndex& words = hebrew();
  if (words.empty()) return true;
  // Every character of a plausible word is in the Hebrew block, two bytes in UTF-8.
  for (std::size_t i = 0; i <= 2 && i + 1 < w.size(); ++i) {
    if (i > 0 && HEBREW_PREFIXES.find(w[i - 1]) == std::u32string_view::npos) break;
    if (words.contains(word.substr(2 * i))) return true;
  }
  return false;
}

bool Lexicon::spelled_right(std::string_view s) const {
  for (const std::string& piece : text::split_ws(s)) {
    if (is_ascii(piece)) {
      if (!is_english(piece) && !spell_checker_accepts(piece, "en")) return false;
      continue;
    }
    const std::u32string cps = text::to_u32(piece);
    if (!std::all_of(cps.begin(), cps.end(), text::is_hebrew_letter)) return false;
    if (!is_hebrew_word(piece) && !spell_checker_accepts(piece, "he")) return false;
  }
  return true;
}

const Lexicon& lexicon() {
  if (const Lexicon* lex = current_lexicon.load(std::memory_order_acquire)) return *lex;
  std::lock_guard lock(lexicon_mutex());
  if (const Lexicon* lex = current_lexicon.load(std::memory_order_acquire)) return *lex;
  auto made = std::make_shared<const Lexicon>(Lexicon::delivered());
  kept_lexicons().push_back(made);
  current_lexicon.store(made.get(), std::memory_order_release);
  return *made;
}

void use_lexicon(std::shared_ptr<const Lexicon> lex) {
  std::lock_guard lock(lexicon_mutex());
  kept_lexicons().push_back(lex);
  current_lexicon.store(lex.get(), std::memory_order_release);
}

// ---- The tests

namespace detail {

std::string _strip_punct(std::string_view word) {
  const std::size_t first = word.find_first_not_of(PUNCT);
  if (first == std::string_view::npos) return {};
  const std::size_t last = word.find_last_not_of(PUNCT);
  return std::string(word.substr(first, last - first + 1));
}

const WordIndex& _english_words() { return lexicon().english(); }
const WordIndex& _hebrew_words() { return lexicon().hebrew(); }
const std::unordered_map<std::string, std::string>& _built_in_names() { return lexicon().names(); }
const std::unordered_set<std::string>& _name_parts() { return lexicon().name_parts(); }

bool _spelled_right(std::string_view text) { return lexicon().spelled_right(text); }
bool _is_hebrew(char32_t c) { return text::is_hebrew_letter(c); }

bool _hebrew_plausible(std::string_view word) { return plausible(text::to_u32(word)); }

bool _camel_words(std::string_view word) {
  static const base::Regex piece_re(R"re([A-Z]+(?![a-z])|[A-Z]?[a-z]+)re");
  // The pieces give back the word only when it is ASCII letters, and a word with no capital
  // after its first letter is one piece: most words end here without the pattern.
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (word.size() < 2 || !std::all_of(word.begin(), word.end(), letter) ||
      std::none_of(word.begin() + 1, word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
    return false;
  const std::vector<base::Match> pieces = piece_re.find_all(word);
  if (pieces.size() < 2) return false;
  std::string joined;
  for (const base::Match& m : pieces) joined += m.group();
  if (joined != word) return false;
  for (const base::Match& m : pieces) {
    const std::string piece = m.group();
    const bool capitals = std::all_of(piece.begin(), piece.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!capitals && !_spelled_right(text::lower(piece))) return false;
  }
  return true;
}

}  // namespace detail

bool _is_english(std::string_view word) { return lexicon().is_english(word); }
bool _is_hebrew_word(std::string_view word) { return lexicon().is_hebrew_word(word); }

bool _personal(std::string_view word) {
  const std::string lowered = text::lower(word);
  if (detail::_built_in_names().contains(lowered)) return true;
  if (in_dictionary(lowered)) return true;
  if (detail::_camel_words(word)) return true;
  return detail::_name_parts().contains(lowered);
}

int _word_rank(std::string_view word) {
  std::string scratch;
  const auto rank = lexicon().ranks().find(lowered(word, scratch));
  return rank ? static_cast<int>(*rank) : UNRANKED;
}

// ---- The user's words

void learn(std::string_view word) {
  const std::string w = detail::_strip_punct(word);
  const std::u32string cps = text::to_u32(w);
  if (std::none_of(cps.begin(), cps.end(), text::is_alpha)) return;
  const std::string lowered = text::lower(w);
  if (detail::_spelled_right(w) && !detail::_built_in_names().contains(lowered)) return;
  const std::vector<std::string> entries = dictionary_entries();
  if (std::find(entries.begin(), entries.end(), w) != entries.end()) return;
  base::Json kept = base::Json::array();
  for (const std::string& entry : entries)
    if (text::lower(entry) != lowered) kept.push_back(entry);
  kept.push_back(w);
  try {
    save_config(base::Json{{"dictionary", kept}});
  } catch (const std::exception& e) {
    base::log::failed("Saving the dictionary", e);
  }
}

std::vector<std::string> vocabulary() {
  const std::vector<std::string> entries = dictionary_entries();
  if (entries.empty()) return {};
  return {"--words", text::join(entries, "\n")};
}

}  // namespace core
