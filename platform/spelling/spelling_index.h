#pragma once
// Every word form of one language, with its frequency rank, searchable two ways: the forms
// within two edits of a typed word (or three, as within() says), and the forms that begin with a
// partial word.
//
// Hand-written: neither Debian nor npm has a C++ library for approximate dictionary lookup
// with an error model of our own. The search is the symmetric-delete method: every form is
// filed under itself and each string made by deleting one or two of its letters, so a typed
// word finds its candidates by looking up its own deletions, without trying every word. The
// filing keeps only a hash bucket per deletion (collisions merely add candidates that the
// exact distance check then drops), which keeps both languages' index well under 200 MB.
//
// Building the index takes seconds, so the build makes it once into a file (write()) that the
// program and every test maps read-only (map()): its layout is in spelling_index_file.cpp.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::spell {

class SpellingIndex {
 public:
  struct Form {
    std::string written;  // as the dictionary writes it ("Paris", "don't")
    int rank;             // place in the frequency list, lower is commoner
  };
  // The index of no words.
  SpellingIndex() = default;
  explicit SpellingIndex(std::vector<Form> forms);

  // The index a file made by write() holds, mapped read-only, its pages read from the file as
  // lookups first touch them. Throws std::runtime_error saying why when the file is missing,
  // not of this layout, or made from lists other than the ones `digest` names: such an index
  // would answer for other words.
  static SpellingIndex map(const std::filesystem::path& file, std::string_view digest);
  // The same, where the lists' stamp as the index recorded it vouches for them and their
  // digest, which reads every list, is worked out only when the stamps differ.
  static SpellingIndex map(const std::filesystem::path& file, std::string_view stamp,
                           const std::function<std::string()>& digest);
  // Writes the index whole (through a temporary and a rename, so a program mapping the old file
  // keeps it), recording the digest of the lists it was made from and their stamp. Throws
  // std::system_error.
  void write(const std::filesystem::path& file, std::string_view digest,
             std::string_view stamp = {}) const;

  std::size_t size() const { return ranks_.size(); }
  std::string_view folded(std::uint32_t id) const;
  // The folded spelling as code points, which edit distances and slip costs read: kept so
  // beside the UTF-8 one that no lookup decodes its candidates again.
  std::u32string_view letters(std::uint32_t id) const;
  std::string_view written(std::uint32_t id) const;
  int rank(std::uint32_t id) const { return ranks_[id]; }
  // Asks for the spellings and ranks of the forms ahead of their reading, all at once.
  void prefetch(const std::vector<std::uint32_t>& ids) const;

  // The forms whose folded spelling is within max_edits (at most 3) letter edits of the
  // folded word, a swap of neighbours counting as one. Forms are filed under two deletions at
  // most, so of the forms three edits away only those the word reaches with at most two
  // letters changed or left out are found (two changed and one typed too many, or three
  // typed too many), which keeps the index its size.
  std::vector<std::uint32_t> within(std::u32string_view folded, int max_edits) const;
  // The forms whose folded spelling begins with the folded prefix, as a range of ids.
  std::pair<std::uint32_t, std::uint32_t> beginning_with(std::string_view folded_prefix) const;
  // The form spelled so, letter case aside, if any.
  std::optional<std::uint32_t> find(std::string_view folded) const;
  bool contains(std::string_view folded) const { return find(folded).has_value(); }

  // The index's own memory (in a mapped index, what it maps), for the benchmark.
  std::size_t bytes() const;

 private:
  struct Built;
  // Calls visit on each array, in the order of the index's file.
  template <class Index, class Visit>
  static void each_array(Index& index, Visit visit);
  // Whether the arrays fit together as a lookup relies on: checked as a file is mapped.
  bool consistent() const;

  // What the views below read, shared by the copies of an index: the arrays built in memory,
  // or a mapped file.
  std::shared_ptr<const void> storage_;
  std::string_view folded_text_, written_text_;
  std::u32string_view letters_;
  // One more than forms: the ends.
  std::span<const std::uint32_t> folded_at_, written_at_, letters_at_;
  std::span<const std::int32_t> ranks_;
  std::span<const std::uint32_t> bucket_at_;  // where each bucket's ids begin in filed_
  std::span<const std::uint32_t> filed_;  // per bucket: id, length and the hash's next bits
  std::uint64_t bucket_mask_ = 0;
  unsigned bucket_bits_ = 0, id_bits_ = 0;

  std::uint32_t fingerprint(std::uint64_t hash) const;
};

// Letter case folded as the index folds it.
std::string fold_case(std::string_view word);

}  // namespace platform::spell
