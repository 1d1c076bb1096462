#include "platform/spelling/spelling_index.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include "base/text.h"
#include "platform/spelling/spelling_slips.h"

namespace platform::spell {
namespace {

namespace text = base::text;

constexpr int MOST_EDITS = 2;  // filed
// A typed word may lose one more letter than a form is filed with: see within().
constexpr int MOST_TYPED_EDITS = MOST_EDITS + 1;
constexpr std::size_t LONGEST_FILED = 40;  // longer forms are filed under themselves only
// An entry of a bucket packs the form's id, its length in letters and a few more bits of the
// hash it is filed under, in the 32 bits an id alone would take.
constexpr unsigned LENGTH_BITS = 6;
constexpr std::size_t LENGTH_UNKNOWN = (1u << LENGTH_BITS) - 1;  // this long or longer

constexpr std::size_t NONE = std::size_t(-1);

// FNV-1a over the letters, skipping up to three places.
std::uint64_t hash_without(std::u32string_view w, std::size_t skip1, std::size_t skip2,
                           std::size_t skip3 = NONE) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i == skip1 || i == skip2 || i == skip3) continue;
    h ^= std::uint64_t(w[i]);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// One string made by deleting letters of a word: its hash, and how many letters it kept.
struct Deletion {
  std::uint64_t hash;
  std::size_t kept;
};

// The word and every string made by deleting up to `edits` letters, once each.
void deletions(std::u32string_view w, int edits, std::vector<Deletion>& out) {
  out.clear();
  const std::size_t n = w.size();
  out.push_back({hash_without(w, NONE, NONE), n});
  if (n > LONGEST_FILED) return;
  if (edits >= 1)
    for (std::size_t i = 0; i < n; ++i) out.push_back({hash_without(w, i, NONE), n - 1});
  if (edits >= 2)
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) out.push_back({hash_without(w, i, j), n - 2});
  if (edits >= 3)
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        for (std::size_t k = j + 1; k < n; ++k) out.push_back({hash_without(w, i, j, k), n - 3});
  auto by_hash = [](const Deletion& a, const Deletion& b) { return a.hash < b.hash; };
  std::sort(out.begin(), out.end(), by_hash);
  out.erase(std::unique(out.begin(), out.end(),
                        [](const Deletion& a, const Deletion& b) { return a.hash == b.hash; }),
            out.end());
}

}  // namespace

std::string fold_case(std::string_view word) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return (unsigned char)c < 0x80; })) {
    std::string out(word);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
  }
  return text::casefold(word);
}

// The arrays of an index made in memory, which its views read.
struct SpellingIndex::Built {
  std::string folded_text, written_text;
  std::u32string letters;
  std::vector<std::uint32_t> folded_at, written_at, letters_at;
  std::vector<std::int32_t> ranks;
  std::vector<std::uint32_t> bucket_at, filed;
};

SpellingIndex::SpellingIndex(std::vector<Form> forms) {
  auto built = std::make_shared<Built>();
  Built& b = *built;
  std::vector<std::string> folded(forms.size());
  for (std::size_t i = 0; i < forms.size(); ++i) folded[i] = fold_case(forms[i].written);
  std::vector<std::uint32_t> order(forms.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::tie(folded[a], forms[a].written) < std::tie(folded[b], forms[b].written);
  });
  order.erase(std::unique(order.begin(), order.end(),
                          [&](std::uint32_t a, std::uint32_t b) {
                            return forms[a].written == forms[b].written;
                          }),
              order.end());

  std::vector<std::u32string> letters;
  letters.reserve(order.size());
  std::size_t filings = 0;
  for (std::uint32_t i : order) {
    b.folded_at.push_back(std::uint32_t(b.folded_text.size()));
    b.folded_text += folded[i];
    b.written_at.push_back(std::uint32_t(b.written_text.size()));
    b.written_text += forms[i].written;
    b.ranks.push_back(forms[i].rank);
    letters.push_back(text::to_u32(folded[i]));
    const std::size_t n = std::min(letters.back().size(), LONGEST_FILED);
    filings += 1 + n + n * (n - 1) / 2;
  }
  b.folded_at.push_back(std::uint32_t(b.folded_text.size()));
  b.written_at.push_back(std::uint32_t(b.written_text.size()));
  std::size_t all_letters = 0;
  for (const auto& w : letters) all_letters += w.size();
  b.letters.reserve(all_letters);
  b.letters_at.reserve(letters.size() + 1);
  for (const auto& w : letters) {
    b.letters_at.push_back(std::uint32_t(b.letters.size()));
    b.letters += w;
  }
  b.letters_at.push_back(std::uint32_t(b.letters.size()));

  // Two passes over the deletions, counting then filing, so that no list of pairs as long as
  // all the filings together is ever held.
  const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(filings / 2, 1024));
  bucket_mask_ = buckets - 1;
  bucket_bits_ = unsigned(std::countr_zero(buckets));
  id_bits_ = unsigned(std::bit_width(std::max<std::size_t>(letters.size(), 2) - 1));
  if (id_bits_ + LENGTH_BITS >= 32) throw std::length_error("too many word forms to index");
  b.bucket_at.assign(buckets + 1, 0);
  std::vector<Deletion> filings_of_word;
  for (const auto& w : letters) {
    deletions(w, MOST_EDITS, filings_of_word);
    for (const Deletion& d : filings_of_word) ++b.bucket_at[(d.hash & bucket_mask_) + 1];
  }
  std::partial_sum(b.bucket_at.begin(), b.bucket_at.end(), b.bucket_at.begin());
  b.filed.resize(b.bucket_at.back());
  std::vector<std::uint32_t> next(b.bucket_at.begin(), b.bucket_at.end() - 1);
  for (std::uint32_t id = 0; id < letters.size(); ++id) {
    deletions(letters[id], MOST_EDITS, filings_of_word);
    const std::uint32_t length = std::uint32_t(std::min(letters[id].size(), LENGTH_UNKNOWN));
    for (const Deletion& d : filings_of_word)
      b.filed[next[d.hash & bucket_mask_]++] =
          id | length << id_bits_ | fingerprint(d.hash) << (id_bits_ + LENGTH_BITS);
  }

  folded_text_ = b.folded_text;
  written_text_ = b.written_text;
  letters_ = b.letters;
  folded_at_ = b.folded_at;
  written_at_ = b.written_at;
  letters_at_ = b.letters_at;
  ranks_ = b.ranks;
  bucket_at_ = b.bucket_at;
  filed_ = b.filed;
  storage_ = std::move(built);
}

// The checks that cost a few reads, not a pass over the arrays: each spelling's last end is its
// text's end, an entry's id and length fit its bits, and the buckets end where the entries do.
bool SpellingIndex::consistent() const {
  const std::size_t forms = ranks_.size();
  auto ends_at = [](std::span<const std::uint32_t> at, std::size_t count, std::size_t end) {
    return at.size() == count + 1 && at.front() == 0 && at.back() == end;
  };
  return ends_at(folded_at_, forms, folded_text_.size()) &&
         ends_at(written_at_, forms, written_text_.size()) &&
         ends_at(letters_at_, forms, letters_.size()) && bucket_bits_ < 32 &&
         ends_at(bucket_at_, std::size_t(1) << bucket_bits_, filed_.size()) &&
         id_bits_ == unsigned(std::bit_width(std::max<std::size_t>(forms, 2) - 1)) &&
         id_bits_ + LENGTH_BITS < 32;
}

std::uint32_t SpellingIndex::fingerprint(std::uint64_t hash) const {
  const unsigned bits = 32 - id_bits_ - LENGTH_BITS;
  return std::uint32_t(hash >> bucket_bits_) & ((1u << bits) - 1);
}

std::string_view SpellingIndex::folded(std::uint32_t id) const {
  return folded_text_.substr(folded_at_[id], folded_at_[id + 1] - folded_at_[id]);
}

std::u32string_view SpellingIndex::letters(std::uint32_t id) const {
  return letters_.substr(letters_at_[id], letters_at_[id + 1] - letters_at_[id]);
}

std::string_view SpellingIndex::written(std::uint32_t id) const {
  return written_text_.substr(written_at_[id], written_at_[id + 1] - written_at_[id]);
}

std::vector<std::uint32_t> SpellingIndex::within(std::u32string_view word, int max_edits) const {
  std::vector<std::uint32_t> found;
  if (filed_.empty() || word.empty()) return found;
  max_edits = std::clamp(max_edits, 0, MOST_TYPED_EDITS);
  std::vector<Deletion> typed;
  deletions(word, max_edits, typed);
  // Most entries of a bucket are filed under another deletion that shares it, or under one of
  // a form of another length: their entry says so, and they are dropped without reading the
  // form, whose memory a word end's first look finds cold. A form of L letters filed under a
  // string of k letters lost L - k of them, which may be at most the edits asked for: so
  // "that", filed under "th", is no form one edit from "teh".
  const long longest = long(word.size()) + max_edits, shortest = long(word.size()) - max_edits;
  const long form_edits = std::min(max_edits, MOST_EDITS);
  const std::uint32_t id_mask = (1u << id_bits_) - 1;
  const std::uint32_t length_mask = (1u << LENGTH_BITS) - 1;
  // A word end's look finds the index cold, and each read is a miss: the reads of one step are
  // asked for together, ahead of the step, so that their misses overlap instead of queueing.
  for (const Deletion& d : typed) __builtin_prefetch(bucket_at_.data() + (d.hash & bucket_mask_));
  for (const Deletion& d : typed)
    __builtin_prefetch(filed_.data() + bucket_at_[d.hash & bucket_mask_]);
  for (const Deletion& d : typed) {
    const std::size_t b = d.hash & bucket_mask_;
    const std::uint32_t wanted = fingerprint(d.hash);
    const long form_longest = std::min(longest, long(d.kept) + form_edits);
    for (std::uint32_t at = bucket_at_[b]; at < bucket_at_[b + 1]; ++at) {
      const std::uint32_t entry = filed_[at];
      if (entry >> (id_bits_ + LENGTH_BITS) != wanted) continue;
      const long letters = long(entry >> id_bits_ & length_mask);
      if (letters != long(LENGTH_UNKNOWN) &&
          (letters > form_longest || letters < shortest || letters < long(d.kept)))
        continue;
      found.push_back(entry & id_mask);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (std::uint32_t id : found) __builtin_prefetch(letters_at_.data() + id);
  for (std::uint32_t id : found) __builtin_prefetch(letters_.data() + letters_at_[id]);
  std::erase_if(found, [&](std::uint32_t id) {
    return edit_distance(letters(id), word, max_edits) > max_edits;
  });
  return found;
}

void SpellingIndex::prefetch(const std::vector<std::uint32_t>& ids) const {
  for (std::uint32_t id : ids) {
    __builtin_prefetch(written_at_.data() + id);
    __builtin_prefetch(folded_at_.data() + id);
    __builtin_prefetch(ranks_.data() + id);
  }
  for (std::uint32_t id : ids) {
    __builtin_prefetch(written_text_.data() + written_at_[id]);
    __builtin_prefetch(folded_text_.data() + folded_at_[id]);
  }
}

std::pair<std::uint32_t, std::uint32_t> SpellingIndex::beginning_with(
    std::string_view prefix) const {
  // The forms are sorted by folded spelling, so those with the prefix are one run.
  auto first_not = [&](auto before) {
    std::uint32_t lo = 0, hi = std::uint32_t(size());
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (before(folded(mid).substr(0, prefix.size()))) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  return {first_not([&](std::string_view head) { return head < prefix; }),
          first_not([&](std::string_view head) { return head <= prefix; })};
}

std::optional<std::uint32_t> SpellingIndex::find(std::string_view word) const {
  auto [first, last] = beginning_with(word);
  if (first < last && folded(first) == word) return first;
  return std::nullopt;
}

std::size_t SpellingIndex::bytes() const {
  return folded_text_.size() + written_text_.size() + letters_.size() * sizeof(char32_t) +
         folded_at_.size_bytes() + written_at_.size_bytes() + letters_at_.size_bytes() +
         ranks_.size_bytes() + bucket_at_.size_bytes() + filed_.size_bytes();
}

}  // namespace platform::spell
