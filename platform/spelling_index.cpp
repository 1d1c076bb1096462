#include "platform/spelling_index.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include "base/text.h"
#include "platform/spelling_slips.h"

namespace platform::spell {
namespace {

namespace text = base::text;

constexpr int MOST_EDITS = 2;
constexpr std::size_t LONGEST = 40;  // longer forms are filed under themselves only
// An entry of a bucket packs the form's id, its length in letters and a few more bits of the
// hash it is filed under, in the 32 bits an id alone would take.
constexpr unsigned LENGTH_BITS = 6;
constexpr std::size_t LENGTH_UNKNOWN = (1u << LENGTH_BITS) - 1;  // this long or longer

// FNV-1a over the letters, skipping up to two places.
std::uint64_t hash_without(std::u32string_view w, std::size_t skip1, std::size_t skip2) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i == skip1 || i == skip2) continue;
    h ^= std::uint64_t(w[i]);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// The hashes of the word and of every string made by deleting up to `edits` letters, once each.
void deletion_hashes(std::u32string_view w, int edits, std::vector<std::uint64_t>& out) {
  constexpr std::size_t NONE = std::size_t(-1);
  out.clear();
  out.push_back(hash_without(w, NONE, NONE));
  if (w.size() > LONGEST) return;
  if (edits >= 1)
    for (std::size_t i = 0; i < w.size(); ++i) out.push_back(hash_without(w, i, NONE));
  if (edits >= 2)
    for (std::size_t i = 0; i < w.size(); ++i)
      for (std::size_t j = i + 1; j < w.size(); ++j) out.push_back(hash_without(w, i, j));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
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

SpellingIndex::SpellingIndex(std::vector<Form> forms) {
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
    folded_at_.push_back(std::uint32_t(folded_text_.size()));
    folded_text_ += folded[i];
    written_at_.push_back(std::uint32_t(written_text_.size()));
    written_text_ += forms[i].written;
    ranks_.push_back(forms[i].rank);
    letters.push_back(text::to_u32(folded[i]));
    const std::size_t n = std::min(letters.back().size(), LONGEST);
    filings += 1 + n + n * (n - 1) / 2;
  }
  folded_at_.push_back(std::uint32_t(folded_text_.size()));
  written_at_.push_back(std::uint32_t(written_text_.size()));

  // Two passes over the deletions, counting then filing, so that no list of pairs as long as
  // all the filings together is ever held.
  const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(filings / 2, 1024));
  bucket_mask_ = buckets - 1;
  bucket_bits_ = unsigned(std::countr_zero(buckets));
  id_bits_ = unsigned(std::bit_width(std::max<std::size_t>(letters.size(), 2) - 1));
  if (id_bits_ + LENGTH_BITS >= 32) throw std::length_error("too many word forms to index");
  bucket_at_.assign(buckets + 1, 0);
  std::vector<std::uint64_t> hashes;
  for (const auto& w : letters) {
    deletion_hashes(w, MOST_EDITS, hashes);
    for (std::uint64_t h : hashes) ++bucket_at_[(h & bucket_mask_) + 1];
  }
  std::partial_sum(bucket_at_.begin(), bucket_at_.end(), bucket_at_.begin());
  filed_.resize(bucket_at_.back());
  std::vector<std::uint32_t> next(bucket_at_.begin(), bucket_at_.end() - 1);
  for (std::uint32_t id = 0; id < letters.size(); ++id) {
    deletion_hashes(letters[id], MOST_EDITS, hashes);
    const std::uint32_t length = std::uint32_t(std::min(letters[id].size(), LENGTH_UNKNOWN));
    for (std::uint64_t h : hashes)
      filed_[next[h & bucket_mask_]++] = id | length << id_bits_ | fingerprint(h) << (id_bits_ + LENGTH_BITS);
  }
}

std::uint32_t SpellingIndex::fingerprint(std::uint64_t hash) const {
  const unsigned bits = 32 - id_bits_ - LENGTH_BITS;
  return std::uint32_t(hash >> bucket_bits_) & ((1u << bits) - 1);
}

std::string_view SpellingIndex::folded(std::uint32_t id) const {
  return std::string_view(folded_text_).substr(folded_at_[id], folded_at_[id + 1] - folded_at_[id]);
}

std::string_view SpellingIndex::written(std::uint32_t id) const {
  return std::string_view(written_text_)
      .substr(written_at_[id], written_at_[id + 1] - written_at_[id]);
}

std::vector<std::uint32_t> SpellingIndex::within(std::u32string_view word, int max_edits) const {
  std::vector<std::uint32_t> found;
  if (filed_.empty() || word.empty()) return found;
  max_edits = std::clamp(max_edits, 0, MOST_EDITS);
  std::vector<std::uint64_t> hashes;
  deletion_hashes(word, max_edits, hashes);
  // Most entries of a bucket are filed under another deletion that shares it, or are another
  // length altogether: their entry says so, and they are dropped without reading the form,
  // whose memory a word end's first look finds cold.
  const long longest = long(word.size()) + max_edits, shortest = long(word.size()) - max_edits;
  const std::uint32_t id_mask = (1u << id_bits_) - 1;
  const std::uint32_t length_mask = (1u << LENGTH_BITS) - 1;
  for (std::uint64_t h : hashes) {
    const std::size_t b = h & bucket_mask_;
    const std::uint32_t wanted = fingerprint(h);
    for (std::uint32_t at = bucket_at_[b]; at < bucket_at_[b + 1]; ++at) {
      const std::uint32_t entry = filed_[at];
      if (entry >> (id_bits_ + LENGTH_BITS) != wanted) continue;
      const long letters = long(entry >> id_bits_ & length_mask);
      if (letters != long(LENGTH_UNKNOWN) && (letters > longest || letters < shortest)) continue;
      found.push_back(entry & id_mask);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::erase_if(found, [&](std::uint32_t id) {
    return edit_distance(text::to_u32(folded(id)), word, max_edits) > max_edits;
  });
  return found;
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

bool SpellingIndex::contains(std::string_view word) const {
  auto [first, last] = beginning_with(word);
  return first < last && folded(first) == word;
}

std::size_t SpellingIndex::bytes() const {
  return folded_text_.capacity() + written_text_.capacity() +
         4 * (folded_at_.capacity() + written_at_.capacity() + ranks_.capacity() +
              bucket_at_.capacity() + filed_.capacity());
}

}  // namespace platform::spell
