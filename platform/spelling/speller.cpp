#include "platform/spelling/speller.h"

#include <fmt/format.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/log.h"
#include "base/sha256_stream.h"
#include "base/text.h"

namespace platform::spell {
namespace {

namespace text = base::text;

// Forms the frequency list lacks, last among completions: those of the common list, then the
// rest. Their scores take the tuning's ranks.
constexpr int UNRANKED = std::numeric_limits<int>::max() - 1;
constexpr int RARE = std::numeric_limits<int>::max();
constexpr std::size_t MOST_RANKED = 12;
constexpr std::size_t MOST_GUESSES = 10;
constexpr std::size_t MOST_COMPLETIONS = 10;
// Letters that a Hebrew word may carry before its stem ("and", "the", "in", "that", ...).
constexpr std::u32string_view HEBREW_PREFIX_LETTERS = U"ובלמשהכ";
constexpr std::size_t MOST_PREFIX_LETTERS = 3;

constexpr std::size_t THIRD_EDIT_FROM = 7;  // letters

int most_edits(std::u32string_view word, bool third) {
  if (word.size() <= 3) return 1;
  return third && word.size() >= THIRD_EDIT_FROM ? 3 : 2;
}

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

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') lines.push_back(std::move(line));
  return lines;
}

// English forms are those of the lists that hunspell takes; Hebrew takes its list whole.
bool filtered_by_checker(const Speller::Sources& s) {
  return s.script == Script::latin && s.accepts;
}

std::vector<SpellingIndex::Form> read_forms(const Speller::Sources& s) {
  std::unordered_map<std::string, int> ranks;
  for (const std::string& word : read_lines(s.frequencies))
    ranks.emplace(fold_case(word), int(ranks.size()));
  std::unordered_set<std::string> common;
  for (std::string& word : read_lines(s.common)) common.insert(fold_case(word));
  // The frequency list counts the words of "wasn't" apart, as "wasn" and "t": a form with an
  // apostrophe is as common as the rarer of its two parts.
  auto rank_of = [&](const std::string& folded) {
    if (auto it = ranks.find(folded); it != ranks.end()) return it->second;
    if (const auto mark = folded.find('\''); mark != std::string::npos) {
      auto before = ranks.find(folded.substr(0, mark));
      auto after = ranks.find(folded.substr(mark + 1));
      if (before != ranks.end() && after != ranks.end())
        return std::max(before->second, after->second);
    }
    return common.contains(folded) ? UNRANKED : RARE;
  };
  std::unordered_set<std::string> seen;
  for (const auto& list : s.word_lists)
    for (std::string& word : read_lines(list))
      if (!filtered_by_checker(s) || s.accepts(word)) seen.insert(std::move(word));
  std::vector<SpellingIndex::Form> forms;
  for (const std::string& word : seen) {
    const std::string folded = fold_case(word);
    // A word in capitals that is also a word in small letters ("Independent") is that word:
    // offered in small letters, and in capitals when typed so.
    if (folded != word && seen.contains(folded)) continue;
    forms.push_back({word, rank_of(folded)});
  }
  return forms;
}

// The prebuilt index when it was made from these very files, else the forms indexed here.
std::shared_ptr<const SpellingIndex> load_index(const Speller::Sources& s) {
  if (!s.prebuilt.empty()) {
    try {
      return std::make_shared<const SpellingIndex>(
          SpellingIndex::map(s.prebuilt, forms_stamp(s), [&s] { return forms_digest(s); }));
    } catch (const std::exception& e) {
      base::log::line("The spelling index " + s.prebuilt.string() + " is not used (" + e.what() +
                      "): its word lists are indexed in memory instead");
    }
  }
  auto built = std::make_shared<const SpellingIndex>(index_forms(s));
  // Indexing frees far more than the index keeps (the lists' lines, the sets of forms, each
  // form's letters apart), which the allocator would otherwise keep from the system.
  ::malloc_trim(0);
  return built;
}

}  // namespace

std::vector<std::filesystem::path> forms_inputs(const Speller::Sources& s) {
  std::vector<std::filesystem::path> files = s.word_lists;
  files.push_back(s.frequencies);
  files.push_back(s.common);
  if (filtered_by_checker(s)) {
    files.push_back(s.affixes);
    files.push_back(s.dictionary);
  }
  return files;
}

// Each file's bytes followed by their count, so that no two sets of files digest alike; a
// missing file reads as an empty one, as the lists' reader takes it.
std::string forms_digest(const Speller::Sources& s) {
  base::digest::Sha256Stream digest;
  std::array<char, 1 << 16> chunk;
  for (const std::filesystem::path& file : forms_inputs(s)) {
    std::uint64_t count = 0;
    std::ifstream in(file, std::ios::binary);
    while (in) {
      in.read(chunk.data(), chunk.size());
      digest.update(std::string_view(chunk.data(), std::size_t(in.gcount())));
      count += std::uint64_t(in.gcount());
    }
    char length[sizeof count];
    std::memcpy(length, &count, sizeof count);
    digest.update(std::string_view(length, sizeof length));
  }
  return digest.hex();
}

std::string forms_stamp(const Speller::Sources& s) {
  std::string stamp;
  for (const std::filesystem::path& file : forms_inputs(s)) {
    struct stat st {};
    stamp += file.string() + '\t';
    stamp += ::stat(file.c_str(), &st) != 0
                 ? std::string("missing")
                 : fmt::format("{} {}.{:09}", st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    stamp += '\n';
  }
  return stamp;
}

SpellingIndex index_forms(const Speller::Sources& s) { return SpellingIndex(read_forms(s)); }

Tuning default_tuning(Script script) {
  Tuning t;
  if (script == Script::latin) return t;
  // Hebrew: plain edits of one cost, the slips of its own table cheaper, and no frequencies.
  t.edit_weight = 6.8;
  // A form one final letter from what was typed leads one a letter that sounds alike by 1.7.
  t.margin = 1.6;
  t.margin_growth = 0;
  t.as_typed = 30;
  t.sum_rivals = false;
  t.slips.substitution = t.slips.insertion = t.slips.omission = 1;
  t.slips.swapped = 0.46;
  t.slips.doubling = 0.4;
  t.slips.first_letter = 0.42;
  t.slips.past_end = 0;  // no Hebrew list to weigh a slip past the end on
  t.third_edit_above = HUGE_VAL;  // nor a third edit
  return t;
}

struct Speller::Candidate {
  std::uint32_t id;
  std::string prefix;
  double slip;
};

Speller::Speller(Sources sources)
    : script_(sources.script),
      tuning_(default_tuning(sources.script)),
      rep_(read_rep_pairs(sources.affixes.string())),
      model_(script_, rep_, tuning_.slips),
      index_(load_index(sources)),
      irregular_(std::make_shared<const IrregularForms>(sources.irregular)),
      accepts_(std::move(sources.accepts)) {}

Speller::Speller(const Speller& other, Tuning tuning)
    : script_(other.script_),
      tuning_(tuning),
      rep_(other.rep_),
      model_(script_, rep_, tuning_.slips),
      index_(other.index_),
      irregular_(other.irregular_),
      accepts_(other.accepts_) {}

void Speller::consider(std::vector<Candidate>& found, std::u32string_view sound,
                       const std::string& prefix, std::u32string_view rest, double extra,
                       bool third) const {
  const int edits = extra > 0 ? 1 : most_edits(rest, third);
  for (std::uint32_t id : index_->within(rest, edits)) {
    const std::u32string_view form = index_->letters(id);
    double slip = model_.cost(form, rest) + extra;
    if (!sound.empty() && model_.sound_key(form) == sound)
      slip -= edit_distance(form, rest, 2) == 2 ? tuning_.sound_bonus : tuning_.sound_bonus_near;
    found.push_back({id, prefix, slip});
  }
}

std::vector<Speller::Scored> Speller::ranked(const std::string& typed) const {
  std::vector<Scored> near = ranked(typed, false);
  if (text::length(typed) < THIRD_EDIT_FROM ||
      (!near.empty() && near[0].score <= tuning_.third_edit_above))
    return near;
  // Those not ranked without the third edit are the ones only it reaches.
  std::vector<Scored> found = ranked(typed, true);
  for (Scored& s : found)
    s.far = std::none_of(near.begin(), near.end(),
                         [&](const Scored& n) { return n.word == s.word; });
  return found;
}

std::vector<Speller::Scored> Speller::ranked(const std::string& typed, bool third) const {
  const std::string folded = fold_case(typed);
  const std::u32string word = text::to_u32(folded);
  if (word.empty() || index_->size() == 0) return {};
  const std::u32string sound = model_.sound_key(word);
  const bool typed_capital = folded != typed;
  const bool typed_apostrophe = word.find_first_of(U"'\u2019") != std::u32string::npos;
  std::vector<Candidate> found;
  consider(found, sound, "", word, 0, third);
  if (script_ == Script::hebrew) {
    for (std::size_t k = 1; k <= MOST_PREFIX_LETTERS && k + 2 <= word.size(); ++k) {
      if (HEBREW_PREFIX_LETTERS.find(word[k - 1]) == std::u32string_view::npos) break;
      consider(found, sound, text::from_u32(word.substr(0, k)), word.substr(k), 0, third);
    }
  } else {
    for (const std::u32string& variant : model_.rep_variants(word))
      consider(found, {}, "", variant, tuning_.rep_pair, third);
    for (const std::string& form : irregular_->meant_by(folded))
      if (const auto id = index_->find(form)) found.push_back({*id, "", tuning_.irregular});
  }

  std::vector<std::uint32_t> ids(found.size());
  std::transform(found.begin(), found.end(), ids.begin(), [](const Candidate& c) { return c.id; });
  index_->prefetch(ids);

  struct Entry {
    std::string form;
    bool prefixed;
    double score;
  };
  std::unordered_map<std::string, std::size_t> at;
  std::vector<Entry> entries;
  for (const Candidate& c : found) {
    std::string form = c.prefix + std::string(index_->written(c.id));
    double score = tuning_.edit_weight * c.slip;
    if (!typed_capital && index_->written(c.id) != index_->folded(c.id)) score += tuning_.name_form;
    if (script_ == Script::latin) {
      const int rank = index_->rank(c.id);
      const double place = rank == RARE ? tuning_.rare : rank == UNRANKED ? tuning_.unranked : rank;
      score += std::log(place + tuning_.rank_smoothing);
      if (!typed_apostrophe && index_->folded(c.id).ends_with("'s")) score += tuning_.possessive;
    }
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
  return correction(typed, ranked(typed));
}

std::vector<std::string> Speller::guesses(const std::string& typed) const {
  return guesses(ranked(typed));
}

std::optional<std::string> Speller::correction(const std::string& typed,
                                               const std::vector<Scored>& found) const {
  if (found.empty()) return std::nullopt;
  // The same letters in other capitals are the user's to choose, not a slip.
  if (fold_case(found[0].word) == fold_case(typed)) return std::nullopt;
  const double needed = tuning_.margin + tuning_.margin_growth * found[0].score +
                        (found[0].far ? tuning_.far_margin : 0);
  if (lead(found[0].score, rivals(found), tuning_.as_typed) < needed) return std::nullopt;
  return found[0].word;
}

// Each likelihood is taken relative to the likeliest one's, so that none underflows.
double Speller::rivals(const std::vector<Scored>& ranked) const {
  if (ranked.size() < 2) return HUGE_VAL;
  if (!tuning_.sum_rivals) return ranked[1].score;
  double sum = 0;
  for (std::size_t i = 1; i < ranked.size(); ++i)
    sum += std::exp(ranked[1].score - ranked[i].score);
  return ranked[1].score - std::log(sum);
}

double Speller::lead(double best, double rivals, double as_typed) {
  const double nearest = std::min(rivals, as_typed);
  const double together =
      nearest - std::log1p(std::exp(nearest - std::max(rivals, as_typed)));
  return together - best;
}

std::vector<std::string> Speller::guesses(const std::vector<Scored>& ranked) {
  std::vector<std::string> out;
  for (const Scored& s : ranked) {
    if (out.size() == MOST_GUESSES) break;
    out.push_back(s.word);
  }
  return out;
}

// A form with capitals of its own (a name) only when the partial word begins it exactly; a
// form in small letters takes the partial word's capital first letter.
std::vector<std::string> Speller::completions(const std::string& partial) const {
  const std::string key = fold_case(partial);
  if (key.empty()) return {};
  const bool capital = starts_capital(partial);
  auto [first, last] = index_->beginning_with(key);
  struct Found {
    int rank;
    std::string word;
  };
  std::vector<Found> found;
  for (std::uint32_t id = first; id < last; ++id) {
    if (index_->folded(id).size() == key.size()) continue;
    std::string word(index_->written(id));
    if (fold_case(word) != word) {
      if (!word.starts_with(partial)) continue;
    } else if (capital) {
      word = text::upper(text::slice(word, 0, 1)) + text::slice(word, 1);
    }
    found.push_back({index_->rank(id), std::move(word)});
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
