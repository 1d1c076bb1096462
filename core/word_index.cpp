#include "core/word_index.h"

#include <functional>

namespace core {

namespace {
std::size_t hash_of(std::string_view word) { return std::hash<std::string_view>{}(word); }
std::uint64_t tag_of(std::size_t hash) { return (static_cast<std::uint64_t>(hash) >> 32) << 32; }
constexpr std::uint64_t INDEX_BITS = 0xFFFF'FFFFull;
}  // namespace

std::size_t WordIndex::slot_of(std::string_view word, std::size_t hash) const {
  const std::size_t mask = table_.size() - 1;
  const std::uint64_t tag = tag_of(hash);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t at = table_[slot];
    if (at == 0) return slot;
    if ((at & ~INDEX_BITS) != tag) continue;
    const Entry& e = entries_[(at & INDEX_BITS) - 1];
    if (e.length == word.size() && std::string_view(arena_).substr(e.offset, e.length) == word)
      return slot;
  }
}

void WordIndex::grow() {
  table_.assign(table_.empty() ? 64 : table_.size() * 2, 0);
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const std::string_view word = std::string_view(arena_).substr(e.offset, e.length);
    const std::size_t hash = hash_of(word);
    table_[slot_of(word, hash)] = tag_of(hash) | (i + 1);
  }
}

void WordIndex::reserve(std::size_t words, std::size_t bytes) {
  arena_.reserve(arena_.size() + bytes);
  entries_.reserve(words);
  std::size_t want = 64;
  while (want < words * 2) want *= 2;
  if (want > table_.size()) {
    table_.resize(want / 2);  // grow() doubles it and places every entry again
    grow();
  }
}

bool WordIndex::insert(std::string_view word, std::uint32_t value) {
  if ((entries_.size() + 1) * 2 > table_.size()) grow();
  const std::size_t hash = hash_of(word);
  const std::size_t slot = slot_of(word, hash);
  if (table_[slot] != 0) return false;
  entries_.push_back({static_cast<std::uint32_t>(arena_.size()),
                      static_cast<std::uint32_t>(word.size()), value});
  arena_.append(word);
  table_[slot] = tag_of(hash) | entries_.size();
  return true;
}

void WordIndex::prefetch(std::string_view word) const {
  if (!table_.empty()) __builtin_prefetch(&table_[hash_of(word) & (table_.size() - 1)]);
}

std::optional<std::uint32_t> WordIndex::find(std::string_view word) const {
  if (table_.empty()) return std::nullopt;
  const std::uint64_t at = table_[slot_of(word, hash_of(word))];
  if (at == 0) return std::nullopt;
  return entries_[(at & INDEX_BITS) - 1].value;
}

}  // namespace core
