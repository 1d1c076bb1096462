#pragma once
// A hash index of words, each with a number (a frequency rank, or nothing that matters for a
// plain set). Hand-written because the delivered Hebrew list alone has close to half a million
// words: as std::unordered_set<std::string> the lists took over 40 MB and most of their load
// time in node allocations, while here every word lives in one buffer and the table holds
// indices, so loading every list stays a few allocations and well under 20 MB.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class WordIndex {
 public:
  // Adds the word with its number; a word already present keeps its first number. Returns
  // whether it was added.
  bool insert(std::string_view word, std::uint32_t value = 0);
  // Starts fetching the memory that inserting or finding this word will read. Loading a list
  // waits on memory far more than it computes, so a loader asks for a few words ahead.
  void prefetch(std::string_view word) const;
  std::optional<std::uint32_t> find(std::string_view word) const;
  bool contains(std::string_view word) const { return find(word).has_value(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Room for about this many words holding about this many bytes, to spare regrowth.
  void reserve(std::size_t words, std::size_t bytes);

 private:
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t value;
  };
  std::size_t slot_of(std::string_view word, std::size_t hash) const;
  void grow();

  std::string arena_;
  std::vector<Entry> entries_;
  // Per slot: the word's hash in the high half, so most probes never touch the words, and its
  // entry index + 1 in the low half; 0 is an empty slot.
  std::vector<std::uint64_t> table_;
};

}  // namespace core
