#include "platform/speller.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"

namespace platform::spell {
namespace {

namespace text = base::text;

// The noisy-channel score of a form: EDIT_WEIGHT per unit of slip cost plus the log of its
// frequency rank, so one plain edit weighs as much as a rank 900 times commoner. Tuned on the
// common English misspellings list (see bench/spelling_eval.cpp).
constexpr double EDIT_WEIGHT = 6.8;
constexpr double RANK_SMOOTHING = 28;
constexpr int UNRANKED = 400000;
constexpr double REP_PAIR = 1.26;     // the affix file's own list of likely misspellings
constexpr double SOUND_BONUS = 0.29;  // taken off a form two edits away that sounds the same
// How far ahead the best form must be to be a correction made without asking, of the next
// form and of the word left as typed (a rare word or name the lists lack), whose score is
// AS_TYPED: so a lone candidate far from what was typed is offered, never put in its place.
constexpr double MARGIN = 3.2;
constexpr double AS_TYPED = 30;
// Hebrew has no frequency list, so only the slip's cost separates two forms.
constexpr double HEBREW_MARGIN = 1.7;
constexpr std::size_t MOST_RANKED = 12;
constexpr std::size_t MOST_GUESSES = 10;
constexpr std::size_t MOST_COMPLETIONS = 10;
// Letters that a Hebrew word may carry before its stem ("and", "the", "in", "that", ...).
constexpr std::u32string_view HEBREW_PREFIX_LETTERS = U"ובלמשהכ";
constexpr std::size_t MOST_PREFIX_LETTERS = 3;

int most_edits(std::u32string_view word) { return word.size() <= 3 ? 1 : 2; }

bool starts_capital(const std::string& word) {
  const std::string first = text::slice(word, 0, 1);
  return text::upper(first) == first && text::lower(first) != first;
}
bool all_capitals(const std::string& word) {
  return text::length(word) > 1 && text::upper(word) == word && text::lower(word) != word;
}

// The form in the typed word's letter case: capitals throughout, or a capital first letter.
std::string in_case_of(const std::string& typed, const std::string& form) {
  if (all_capitals(typed)) return text::upper(form);
  if (starts_capital(typed)) return text::upper(text::slice(form, 0, 1)) + text::slice(form, 1);
  return form;
}

std::vector<SpellingIndex::Form> read_forms(const Speller::Sources& s) {
  std::unordered_map<std::string, int> ranks;
  {
    std::ifstream in(s.frequencies);
    std::string line;
    int rank = 0;
    while (std::getline(in, line))
      if (!line.empty()) ranks.emplace(fold_case(line), rank++);
  }
  std::unordered_set<std::string> seen;
  for (const auto& list : s.word_lists) {
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#' && (s.script != Script::latin || !s.accepts || s.accepts(line)))
        seen.insert(line);
  }
  std::vector<SpellingIndex::Form> forms;
  for (const std::string& word : seen) {
    const std::string folded = fold_case(word);
    // A word in capitals that is also a word in small letters ("Independent") is that word:
    // offered in small letters, and in capitals when typed so.
    if (folded != word && seen.contains(folded)) continue;
    auto it = ranks.find(folded);
    forms.push_back({word, it == ranks.end() ? UNRANKED : it->second});
  }
  return forms;
}

}  // namespace

struct Speller::Candidate {
  std::uint32_t id;
  std::string prefix;
  double slip;
};

Speller::Speller(Sources sources)
    : script_(sources.script),
      model_(sources.script, read_rep_pairs(sources.affixes.string())),
      index_(read_forms(sources)),
      accepts_(std::move(sources.accepts)) {}

void Speller::consider(std::vector<Candidate>& found, std::u32string_view sound,
                       const std::string& prefix, std::u32string_view rest, double extra) const {
  const int edits = extra > 0 ? 1 : most_edits(rest);
  for (std::uint32_t id : index_.within(rest, edits)) {
    const std::u32string form = text::to_u32(index_.folded(id));
    double slip = model_.cost(form, rest) + extra;
    if (!sound.empty() && edit_distance(form, rest, 2) == 2 && model_.sound_key(form) == sound)
      slip -= SOUND_BONUS;
    found.push_back({id, prefix, slip});
  }
}

std::vector<Speller::Scored> Speller::ranked(const std::string& typed) const {
  const std::string folded = fold_case(typed);
  const std::u32string word = text::to_u32(folded);
  if (word.empty() || index_.size() == 0) return {};
  const std::u32string sound = model_.sound_key(word);
  std::vector<Candidate> found;
  consider(found, sound, "", word, 0);
  if (script_ == Script::hebrew) {
    for (std::size_t k = 1; k <= MOST_PREFIX_LETTERS && k + 2 <= word.size(); ++k) {
      if (HEBREW_PREFIX_LETTERS.find(word[k - 1]) == std::u32string_view::npos) break;
      consider(found, sound, text::from_u32(word.substr(0, k)), word.substr(k), 0);
    }
  } else {
    for (const std::u32string& variant : model_.rep_variants(word))
      consider(found, {}, "", variant, REP_PAIR);
  }

  struct Entry {
    std::string form;
    bool prefixed;
    double score;
  };
  std::unordered_map<std::string, std::size_t> at;
  std::vector<Entry> entries;
  for (const Candidate& c : found) {
    std::string form = c.prefix + std::string(index_.written(c.id));
    double score = EDIT_WEIGHT * c.slip;
    if (script_ == Script::latin) score += std::log(index_.rank(c.id) + RANK_SMOOTHING);
    auto [it, fresh] = at.emplace(form, entries.size());
    if (fresh)
      entries.push_back({std::move(form), !c.prefix.empty(), score});
    else
      entries[it->second].score = std::min(entries[it->second].score, score);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.score != b.score ? a.score < b.score : a.form < b.form;
  });
  std::vector<Scored> out;
  for (Entry& e : entries) {
    if (out.size() == MOST_RANKED) break;
    // A stem with prefix letters is a word only when the dictionary takes the pair.
    if (e.prefixed && accepts_ && !accepts_(e.form)) continue;
    std::string shown = in_case_of(typed, e.form);
    if (shown == typed) continue;
    if (std::none_of(out.begin(), out.end(), [&](const Scored& s) { return s.word == shown; }))
      out.push_back({std::move(shown), e.score});
  }
  return out;
}

std::optional<std::string> Speller::correction(const std::string& typed) const {
  const auto found = ranked(typed);
  if (found.empty()) return std::nullopt;
  // The same letters in other capitals are the user's to choose, not a slip.
  if (fold_case(found[0].word) == fold_case(typed)) return std::nullopt;
  const double margin = script_ == Script::hebrew ? HEBREW_MARGIN : MARGIN;
  const double rival = found.size() > 1 ? std::min(found[1].score, AS_TYPED) : AS_TYPED;
  if (rival - found[0].score < margin) return std::nullopt;
  return found[0].word;
}

std::vector<std::string> Speller::guesses(const std::string& typed) const {
  std::vector<std::string> out;
  for (Scored& s : ranked(typed)) {
    if (out.size() == MOST_GUESSES) break;
    out.push_back(std::move(s.word));
  }
  return out;
}

// A form with capitals of its own (a name) only when the partial word begins it exactly; a
// form in small letters takes the partial word's capital first letter.
std::vector<std::string> Speller::completions(const std::string& partial) const {
  const std::string key = fold_case(partial);
  if (key.empty()) return {};
  const bool capital = starts_capital(partial);
  auto [first, last] = index_.beginning_with(key);
  struct Found {
    int rank;
    std::string word;
  };
  std::vector<Found> found;
  for (std::uint32_t id = first; id < last; ++id) {
    if (index_.folded(id).size() == key.size()) continue;
    std::string word(index_.written(id));
    if (fold_case(word) != word) {
      if (!word.starts_with(partial)) continue;
    } else if (capital) {
      word = text::upper(text::slice(word, 0, 1)) + text::slice(word, 1);
    }
    found.push_back({index_.rank(id), std::move(word)});
  }
  const std::size_t kept = std::min(found.size(), MOST_COMPLETIONS * 2);
  std::partial_sort(found.begin(), found.begin() + kept, found.end(),
                    [](const Found& a, const Found& b) {
                      if (a.rank != b.rank) return a.rank < b.rank;
                      if (a.word.size() != b.word.size()) return a.word.size() < b.word.size();
                      return a.word < b.word;
                    });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kept && out.size() < MOST_COMPLETIONS; ++i)
    if (std::find(out.begin(), out.end(), found[i].word) == out.end())
      out.push_back(found[i].word);
  return out;
}

}  // namespace platform::spell
