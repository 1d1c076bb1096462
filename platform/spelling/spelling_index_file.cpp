// A spelling index's file: the index's arrays as they lie in memory, behind a header that says
// what made them. The numbers are the machine's own, little-endian, as the byte-order mark
// checks, so the arrays are read where they lie, without decoding.
//
//   offset  bytes  field
//   0       8      "ORVSPIDX"
//   8       4      layout version (INDEX_FILE_VERSION)
//   12      4      byte-order mark, 0x01020304
//   16      64     digest of the word lists the forms were made from (lowercase hex SHA-256)
//   80      4      bucket bits: the index has 2^bits buckets
//   84      4      id bits: the low bits of a bucket's entry that hold a form's id
//   88      8      forms
//   96      144    nine arrays, each as 8 bytes of offset from the file's start and 8 of
//                  length in elements: the folded and the written spellings (UTF-8 bytes), the
//                  folded spellings' letters (32-bit code points), where each form's folded,
//                  written and letters begin (32-bit, forms + 1 each, the last the end), the
//                  ranks (32-bit signed, forms), where each bucket's entries begin (32-bit,
//                  buckets + 1) and the entries (32-bit)
//   240     16     the lists' stamp, as 8 bytes of offset and 8 of length in bytes: text that
//                  names each list's size and modification time when the index was made
// Each array begins at a multiple of 64 bytes after the header, in that order, the stamp after
// them. The version changes whenever the layout or the filing does (the deletions' hash, an
// entry's bits): an index filed otherwise would find other forms.
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "base/files.h"
#include "base/mapped_file.h"
#include "platform/spelling/spelling_index.h"

namespace platform::spell {
namespace {

constexpr char INDEX_FILE_MAGIC[8] = {'O', 'R', 'V', 'S', 'P', 'I', 'D', 'X'};
constexpr std::uint32_t INDEX_FILE_VERSION = 2;
constexpr std::uint32_t BYTE_ORDER_MARK = 0x01020304;
constexpr std::size_t ARRAY_ALIGNMENT = 64;
constexpr std::size_t DIGEST_CHARS = 64;

struct IndexFileHeader {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byte_order;
  char digest[DIGEST_CHARS];
  std::uint32_t bucket_bits;
  std::uint32_t id_bits;
  std::uint64_t forms;
  struct Array {
    std::uint64_t offset, count;
  } arrays[9];
  Array stamp;
};
static_assert(sizeof(IndexFileHeader) == 256 && std::is_trivially_copyable_v<IndexFileHeader>);

std::uint64_t aligned_offset(std::uint64_t offset) {
  return (offset + ARRAY_ALIGNMENT - 1) / ARRAY_ALIGNMENT * ARRAY_ALIGNMENT;
}

}  // namespace

template <class Index, class Visit>
void SpellingIndex::each_array(Index& index, Visit visit) {
  visit(index.folded_text_);
  visit(index.written_text_);
  visit(index.letters_);
  visit(index.folded_at_);
  visit(index.written_at_);
  visit(index.letters_at_);
  visit(index.ranks_);
  visit(index.bucket_at_);
  visit(index.filed_);
}

void SpellingIndex::write(const std::filesystem::path& file, std::string_view digest,
                          std::string_view stamp) const {
  if (digest.size() != DIGEST_CHARS) throw std::invalid_argument("a digest is 64 hex digits");
  IndexFileHeader header{};
  std::memcpy(header.magic, INDEX_FILE_MAGIC, sizeof header.magic);
  header.version = INDEX_FILE_VERSION;
  header.byte_order = BYTE_ORDER_MARK;
  std::memcpy(header.digest, digest.data(), DIGEST_CHARS);
  header.bucket_bits = bucket_bits_;
  header.id_bits = id_bits_;
  header.forms = size();
  std::uint64_t end = sizeof header;
  std::size_t n = 0;
  each_array(*this, [&](const auto& array) {
    end = aligned_offset(end);
    header.arrays[n++] = {end, array.size()};
    end += array.size() * sizeof(array[0]);
  });
  header.stamp = {end, stamp.size()};

  base::files::AtomicWriter out(file, 0644);
  out.write(std::string_view(reinterpret_cast<const char*>(&header), sizeof header));
  std::uint64_t at = sizeof header;
  n = 0;
  each_array(*this, [&](const auto& array) {
    const std::string padding(header.arrays[n++].offset - at, '\0');
    out.write(padding);
    const std::size_t bytes = array.size() * sizeof(array[0]);
    out.write(std::string_view(reinterpret_cast<const char*>(array.data()), bytes));
    at += padding.size() + bytes;
  });
  out.write(stamp);
  out.commit();
}

SpellingIndex SpellingIndex::map(const std::filesystem::path& file, std::string_view digest) {
  return map(file, {}, [&] { return std::string(digest); });
}

SpellingIndex SpellingIndex::map(const std::filesystem::path& file, std::string_view stamp,
                                 const std::function<std::string()>& digest) {
  auto mapping = std::make_shared<const base::MappedFile>(file);
  const std::string_view bytes = mapping->bytes();
  IndexFileHeader header;
  if (bytes.size() < sizeof header) throw std::runtime_error("it is too short to be an index");
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, INDEX_FILE_MAGIC, sizeof header.magic) != 0)
    throw std::runtime_error("it is not a spelling index");
  if (header.version != INDEX_FILE_VERSION || header.byte_order != BYTE_ORDER_MARK)
    throw std::runtime_error("it was made by another version of the program");
  const bool stamped = header.stamp.offset <= bytes.size() &&
                       header.stamp.count <= bytes.size() - header.stamp.offset;
  if (!stamped) throw std::runtime_error("its lists' stamp lies outside it");
  // Lists stamped as they were then are the same files; any other stamp (a list touched, copied
  // or replaced) is settled by their digest.
  if ((stamp.empty() || bytes.substr(header.stamp.offset, header.stamp.count) != stamp) &&
      std::string_view(header.digest, DIGEST_CHARS) != digest())
    throw std::runtime_error("it was made from other word lists");

  SpellingIndex index;
  std::size_t n = 0;
  bool inside = true;
  each_array(index, [&](auto& array) {
    using Element = std::remove_cvref_t<decltype(array[0])>;
    const auto [offset, count] = header.arrays[n++];
    if (offset % ARRAY_ALIGNMENT != 0 || offset > bytes.size() ||
        count > (bytes.size() - offset) / sizeof(Element)) {
      inside = false;
      return;
    }
    array = std::remove_cvref_t<decltype(array)>(
        reinterpret_cast<const Element*>(bytes.data() + offset), count);
  });
  if (!inside) throw std::runtime_error("its arrays lie outside it");
  index.bucket_bits_ = header.bucket_bits;
  index.id_bits_ = header.id_bits;
  if (header.forms != index.size() || !index.consistent())
    throw std::runtime_error("its arrays do not fit together");
  index.bucket_mask_ = (std::uint64_t(1) << index.bucket_bits_) - 1;
  index.storage_ = std::move(mapping);
  return index;
}

}  // namespace platform::spell
