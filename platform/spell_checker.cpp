#include "platform/spell_checker.h"

#include <hunspell/hunspell.hxx>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "base/one_edit.h"
#include "base/resources.h"
#include "base/text.h"

namespace platform::spell {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr const char* DICTIONARIES = "/usr/share/hunspell";
constexpr std::size_t MAX_COMPLETIONS = 10;

// One language's dictionary. Hunspell objects are not safe for concurrent calls, so each is
// used under its own lock.
class Dictionary {
 public:
  Dictionary(std::string name, std::string short_name)
      : name_(std::move(name)), short_name_(std::move(short_name)) {}

  bool known() {
    std::call_once(load_once_, [this] {
      fs::path base = fs::path(DICTIONARIES) / name_;
      fs::path aff = base.string() + ".aff", dic = base.string() + ".dic";
      std::error_code ec;
      if (fs::exists(aff, ec) && fs::exists(dic, ec))
        hunspell_ = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    });
    return hunspell_ != nullptr;
  }

  bool spelled_right(const std::string& word) {
    if (!known()) return true;
    std::lock_guard lock(mu_);
    return hunspell_->spell(word);
  }

  std::vector<std::string> suggest(const std::string& word) {
    if (!known()) return {};
    std::lock_guard lock(mu_);
    return hunspell_->suggest(word);
  }

  // The dictionary's stems, case-folded and sorted, each with the form to offer.
  const std::vector<std::pair<std::string, std::string>>& stems() {
    std::call_once(stems_once_, [this] {
      std::ifstream dic(fs::path(DICTIONARIES) / (name_ + ".dic"));
      std::string line;
      std::getline(dic, line);  // the entry count
      while (std::getline(dic, line)) {
        std::string word = line.substr(0, line.find_first_of("/\t "));
        if (!word.empty()) stems_.emplace_back(text::casefold(word), word);
      }
      std::sort(stems_.begin(), stems_.end());
      stems_.erase(std::unique(stems_.begin(), stems_.end()), stems_.end());
    });
    return stems_;
  }

  // A word's place in the delivered frequency list (lower is commoner), INT_MAX when absent.
  int rank(const std::string& word) {
    std::call_once(ranks_once_, [this] {
      std::ifstream freq(base::resources_dir() / ("words_" + short_name_ + "_freq.txt"));
      std::string line;
      int rank = 0;
      while (std::getline(freq, line))
        if (!line.empty()) ranks_.emplace(text::casefold(line), rank++);
    });
    auto it = ranks_.find(text::casefold(word));
    return it == ranks_.end() ? INT_MAX : it->second;
  }

 private:
  std::string name_, short_name_;
  std::once_flag load_once_, stems_once_, ranks_once_;
  std::unique_ptr<Hunspell> hunspell_;
  std::mutex mu_;
  std::vector<std::pair<std::string, std::string>> stems_;
  std::unordered_map<std::string, int> ranks_;
};

Dictionary* dictionary(const std::string& language) {
  static auto* english = new Dictionary("en_US", "en");
  static auto* hebrew = new Dictionary("he_IL", "he");
  if (language.rfind("en", 0) == 0) return english;
  if (language.rfind("he", 0) == 0) return hebrew;
  return nullptr;
}

struct Script {
  std::mutex mu;
  std::map<std::tuple<std::string, long, long, std::string>, sim::Scripted> answers;
};
Script& scripts() {
  static auto* s = new Script;
  return *s;
}
std::optional<sim::Scripted> scripted(const std::string& t, NSRange r, const std::string& lang) {
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  if (s.answers.empty()) return std::nullopt;
  auto it = s.answers.find({t, r.location, r.length, lang});
  if (it == s.answers.end()) return std::nullopt;
  return it->second;
}

std::string word_at(NSRange range, const std::string& t) {
  std::u16string units = text::to_u16(t);
  if (range.location < 0 || range.length <= 0 || range.location >= long(units.size())) return {};
  return text::from_u16(std::u16string_view(units).substr(range.location, range.length));
}

// Letters make a word; an apostrophe (or a Hebrew acronym's quote) joins two runs of letters.
bool joins(char32_t c) {
  return c == U'\'' || c == U'\u2019' || c == U'"' || c == U'\u05F3' || c == U'\u05F4';
}

}  // namespace

NSRange check_spelling(const std::string& t, long start, const std::string& language) {
  Dictionary* dict = dictionary(language);
  if (!dict) return {NOT_FOUND, 0};
  std::u32string cps = text::to_u32(t);
  long unit = 0;
  std::size_t i = 0;
  auto width = [](char32_t c) { return c > 0xFFFF ? 2L : 1L; };
  while (i < cps.size() && unit < start) unit += width(cps[i++]);
  while (i < cps.size()) {
    if (!text::is_alnum(cps[i])) {
      unit += width(cps[i++]);
      continue;
    }
    std::size_t end = i;
    bool letters = false;
    while (end < cps.size() && (text::is_alnum(cps[end]) ||
                                (joins(cps[end]) && end + 1 < cps.size() &&
                                 text::is_alpha(cps[end + 1]) && end > i))) {
      letters = letters || text::is_alpha(cps[end]);
      ++end;
    }
    long length = 0;
    for (std::size_t k = i; k < end; ++k) length += width(cps[k]);
    if (letters && !dict->spelled_right(text::from_u32(std::u32string_view(cps).substr(i, end - i))))
      return {unit, length};
    unit += length;
    i = end;
  }
  return {NOT_FOUND, 0};
}

std::vector<std::string> guesses(NSRange range, const std::string& t,
                                 const std::string& language) {
  if (auto s = scripted(t, range, language); s && s->guesses) return *s->guesses;
  Dictionary* dict = dictionary(language);
  std::string word = word_at(range, t);
  if (!dict || word.empty()) return {};
  return dict->suggest(word);
}

// Hunspell makes no corrections by itself. The closest honest rule: a misspelled word is
// corrected to the commonest (by the delivered frequency list, then in hunspell's order) of
// hunspell's guesses that are a single slip away (one letter changed, added, dropped, or two
// neighbours swapped, letter case aside), the kind of mistake the system corrects as the user
// types; a word with no such guess is left alone.
std::optional<std::string> correction(NSRange range, const std::string& t,
                                      const std::string& language) {
  if (auto s = scripted(t, range, language); s && s->correction) return *s->correction;
  Dictionary* dict = dictionary(language);
  std::string word = word_at(range, t);
  if (!dict || word.empty() || dict->spelled_right(word)) return std::nullopt;
  std::u32string folded = text::to_u32(text::casefold(word));
  std::optional<std::string> best;
  int best_rank = INT_MAX;
  for (const std::string& guess : dict->suggest(word)) {
    if (!text::one_edit_apart(folded, text::to_u32(text::casefold(guess)))) continue;
    int rank = dict->rank(guess);
    if (!best || rank < best_rank) best = guess, best_rank = rank;
  }
  return best;
}

// Hunspell completes nothing. The closest honest rule: the dictionary's own words that begin
// with the partial word and are longer than it, which hunspell itself accepts, commonest
// first by the delivered frequency list, then shortest and in alphabetical order. Letter case
// aside for a word written in small letters, whose completion takes the partial word's
// capital first letter; a word with capitals of its own (a name) only when the partial word
// begins it exactly.
std::vector<std::string> completions(NSRange range, const std::string& t,
                                     const std::string& language) {
  Dictionary* dict = dictionary(language);
  std::string partial = word_at(range, t);
  if (!dict || partial.empty() || !dict->known()) return {};
  const auto& stems = dict->stems();
  std::string key = text::casefold(partial);
  std::string first = text::slice(partial, 0, 1);
  bool capital = text::upper(first) == first && text::lower(first) != first;
  struct Found {
    int rank;
    std::string word;
  };
  std::vector<Found> found;
  for (auto it = std::lower_bound(stems.begin(), stems.end(), std::make_pair(key, std::string()));
       it != stems.end() && it->first.rfind(key, 0) == 0; ++it) {
    if (it->first == key) continue;
    std::string word = it->second;
    if (word != text::lower(word)) {
      if (word.rfind(partial, 0) != 0) continue;
    } else if (capital) {
      word = text::upper(text::slice(word, 0, 1)) + text::slice(word, 1);
    }
    found.push_back({dict->rank(word), std::move(word)});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.word.size() != b.word.size()) return a.word.size() < b.word.size();
    return a.word < b.word;
  });
  std::vector<std::string> out;
  for (const Found& f : found) {
    if (out.size() == MAX_COMPLETIONS) break;
    if (dict->spelled_right(f.word) && std::find(out.begin(), out.end(), f.word) == out.end())
      out.push_back(f.word);
  }
  return out;
}

namespace sim {

void script(const std::string& t, NSRange range, const std::string& language,
            Scripted answers) {
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  s.answers[{t, range.location, range.length, language}] = std::move(answers);
}

void reset_spelling() {
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  s.answers.clear();
}

}  // namespace sim

}  // namespace platform::spell
