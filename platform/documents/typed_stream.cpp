#include "platform/documents/typed_stream.h"

#include <cstdint>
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

class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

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
  std::optional<std::string> unshared_string() {
    std::uint8_t first = head();
    if (first == NIL_TAG) return std::nullopt;
    std::int64_t length = integer(first);
    if (length < 0 || static_cast<std::uint64_t>(length) > bytes_.size() - pos_) throw Damaged();
    std::string out(reinterpret_cast<const char*>(bytes_.data() + pos_),
                    static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    return out;
  }

  // Type encodings and class names, each written once and referred to after.
  std::string shared_string() {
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

  // An object's class and its superclasses, the object's own class first. Classes and objects
  // share one table of references, in the order they first appear.
  std::vector<std::string> class_chain() {
    std::vector<std::string> chain;
    std::vector<std::size_t> added;
    for (;;) {
      std::uint8_t first = head();
      if (first == NIL_TAG) break;
      if (first == NEW_TAG) {
        chain.push_back(shared_string());
        integer();  // the class version
        added.push_back(objects_.size());
        objects_.emplace_back();
        continue;
      }
      const auto& known = objects_.at(reference(first));
      chain.insert(chain.end(), known.begin(), known.end());
      break;
    }
    for (std::size_t i = 0; i < added.size(); ++i)
      objects_[added[i]].assign(chain.begin() + static_cast<long>(i), chain.end());
    return chain;
  }

  // The start of a new object: its class chain. Anything but a new object is not what an
  // attributed string's archive holds here.
  std::vector<std::string> new_object() {
    if (head() != NEW_TAG) throw Damaged();
    std::size_t entry = objects_.size();
    objects_.emplace_back();
    auto chain = class_chain();
    objects_[entry] = chain;
    return chain;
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

  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
  std::vector<std::string> strings_;
  std::vector<std::vector<std::string>> objects_;
};

bool is_a(const std::vector<std::string>& chain, std::string_view name) {
  for (const auto& cls : chain)
    if (cls == name) return true;
  return false;
}

}  // namespace

std::string unarchived_attributed_string(std::span<const unsigned char> archive) {
  try {
    Reader in(archive);
    in.integer();  // the archiver's version
    if (in.unshared_string() != "streamtyped") return "";  // big-endian archives are not read
    in.integer();  // the system's version
    if (in.shared_string() != "@") return "";
    if (!is_a(in.new_object(), "NSAttributedString")) return "";
    // The attributed string's first value is its characters, an NSString holding UTF-8.
    if (in.shared_string() != "@") return "";
    if (!is_a(in.new_object(), "NSString")) return "";
    if (in.shared_string() != "+") return "";
    auto text = in.unshared_string();
    return text ? base::text::valid_utf8(*text) : "";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace platform
