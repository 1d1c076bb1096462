#include "platform/documents/typed_stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace platform {
namespace {

// No Debian library reads this archive format, so the few productions an archived attributed
// string uses are read here by hand. Every read is checked against the end: a length that runs
// past it ends the reading, never the bounds.
struct Damaged : std::runtime_error {
  Damaged() : std::runtime_error("damaged typed stream") {}
};

constexpr std::uint8_t INT16_TAG = 0x81;
constexpr std::uint8_t INT32_TAG = 0x82;
constexpr std::uint8_t REAL_TAG = 0x83;
constexpr std::uint8_t NEW_TAG = 0x84;
constexpr std::uint8_t NIL_TAG = 0x85;
constexpr std::uint8_t END_TAG = 0x86;
// A reference is written as its number plus this base, in a signed byte when it fits.
constexpr int REFERENCE_BASE = -110;

// A class chain as a linked list through the classes read so far: each class names the next
// (its superclass) by index, NO_CLASS ending it. A chain that ends in a reference shares the
// referred chain rather than copying it.
constexpr std::size_t NO_CLASS = static_cast<std::size_t>(-1);

struct Class {
  std::string_view name;
  std::size_t superclass = NO_CLASS;
};

// The reader runs for every styled body Messages offers: its tables live in a buffer on the
// stack, which the common archive never outgrows, and every name is a view into the archive.
class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes)
      : bytes_(bytes), strings_(&arena_), classes_(&arena_), entries_(&arena_) {
    strings_.reserve(TABLE_START);
    classes_.reserve(TABLE_START);
    entries_.reserve(TABLE_START);
  }

  std::uint8_t head() {
    if (pos_ >= bytes_.size()) throw Damaged();
    return bytes_[pos_++];
  }

  std::int64_t integer(std::uint8_t first) {
    switch (first) {
      case INT16_TAG: return static_cast<std::int16_t>(little_endian(2));
      case INT32_TAG: return static_cast<std::int32_t>(little_endian(4));
      case REAL_TAG:
      case NEW_TAG:
      case NIL_TAG:
      case END_TAG: throw Damaged();
      default: return static_cast<std::int8_t>(first);
    }
  }
  std::int64_t integer() { return integer(head()); }

  // Bytes written with their length in front; nil reads as nothing.
  std::optional<std::string_view> unshared_string() {
    std::uint8_t first = head();
    if (first == NIL_TAG) return std::nullopt;
    std::int64_t length = integer(first);
    if (length < 0 || static_cast<std::uint64_t>(length) > bytes_.size() - pos_) throw Damaged();
    std::string_view out(reinterpret_cast<const char*>(bytes_.data() + pos_),
                         static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    return out;
  }

  // Type encodings and class names, each written once and referred to after.
  std::string_view shared_string() {
    std::uint8_t first = head();
    if (first == NIL_TAG) throw Damaged();
    if (first == NEW_TAG) {
      auto text = unshared_string();
      if (!text) throw Damaged();
      strings_.push_back(*text);
      return *text;
    }
    return strings_.at(reference(first));
  }

  // An object's class and its superclasses, the object's own class first, as the first class
  // of the chain. Classes and objects share one table of references, in the order they first
  // appear; an entry still being read refers to no class.
  std::size_t class_chain() {
    std::size_t first_class = NO_CLASS, last_class = NO_CLASS;
    auto link = [&](std::size_t next) {
      (last_class == NO_CLASS ? first_class : classes_[last_class].superclass) = next;
    };
    const std::size_t first_added = entries_.size();
    for (;;) {
      std::uint8_t first = head();
      if (first == NIL_TAG) break;
      if (first == NEW_TAG) {
        std::string_view name = shared_string();
        link(classes_.size());
        last_class = classes_.size();
        classes_.push_back({name});
        integer();  // the class version
        entries_.push_back(NO_CLASS);
        continue;
      }
      link(entries_.at(reference(first)));
      break;
    }
    // Each class read here is the first of the rest of the chain from it on.
    std::size_t cls = first_class;
    for (std::size_t e = first_added; e < entries_.size(); ++e, cls = classes_[cls].superclass)
      entries_[e] = cls;
    return first_class;
  }

  // The start of a new object: its class chain. Anything but a new object is not what an
  // attributed string's archive holds here.
  std::size_t new_object() {
    if (head() != NEW_TAG) throw Damaged();
    std::size_t entry = entries_.size();
    entries_.push_back(NO_CLASS);
    std::size_t chain = class_chain();
    entries_[entry] = chain;
    return chain;
  }

  bool is_a(std::size_t chain, std::string_view name) const {
    for (std::size_t cls = chain; cls != NO_CLASS; cls = classes_[cls].superclass)
      if (classes_[cls].name == name) return true;
    return false;
  }

 private:
  std::uint64_t little_endian(int count) {
    if (bytes_.size() - pos_ < static_cast<std::size_t>(count)) throw Damaged();
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += static_cast<std::size_t>(count);
    return value;
  }

  std::size_t reference(std::uint8_t first) {
    std::int64_t number = integer(first) - REFERENCE_BASE;
    if (number < 0) throw Damaged();
    return static_cast<std::size_t>(number);
  }

  static constexpr std::size_t TABLE_START = 8;  // an attributed string's archive needs fewer

  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
  std::array<std::byte, 1024> buffer_;
  std::pmr::monotonic_buffer_resource arena_{buffer_.data(), buffer_.size()};
  std::pmr::vector<std::string_view> strings_;
  std::pmr::vector<Class> classes_;
  std::pmr::vector<std::size_t> entries_;  // each entry's chain: its first class
};

}  // namespace

std::string unarchived_attributed_string(std::span<const unsigned char> archive) {
  try {
    Reader in(archive);
    in.integer();  // the archiver's version
    if (in.unshared_string() != "streamtyped") return "";  // big-endian archives are not read
    in.integer();  // the system's version
    if (in.shared_string() != "@") return "";
    if (!in.is_a(in.new_object(), "NSAttributedString")) return "";
    // The attributed string's first value is its characters, an NSString holding UTF-8.
    if (in.shared_string() != "@") return "";
    if (!in.is_a(in.new_object(), "NSString")) return "";
    if (in.shared_string() != "+") return "";
    auto text = in.unshared_string();
    return text ? base::text::valid_utf8(*text) : "";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace platform
