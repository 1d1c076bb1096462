#include "agent/delta_scan.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"

namespace agent::detail {
namespace {

// Bytes a string's text may hold as they are, needing no check: printable ASCII but '"' and '\\'.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// Whether none of eight bytes is '"', '\\', a control character or a non-ASCII byte.
inline bool plain8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto has_zero = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::uint64_t flagged = (x & highs) | has_zero(x ^ (ones * '"')) | has_zero(x ^ (ones * '\\')) |
                          ((x - ones * 0x20) & ~x & highs);
  return flagged == 0;
}

// A cursor over JSON text; every reader returns false on anything not valid JSON.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

  void ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool at(char c) {
    ws();
    return p_ < end_ && *p_ == c;
  }
  bool eat(char c) {
    if (!at(c)) return false;
    ++p_;
    return true;
  }
  bool done() {
    ws();
    return p_ == end_;
  }

  // A string's raw text between its quotes, its escapes and UTF-8 checked; `escaped` tells
  // whether it needs decoding.
  bool raw_string(std::string_view& raw, bool& escaped) {
    if (!eat('"')) return false;
    const char* start = p_;
    bool high = false;
    escaped = false;
    while (p_ < end_) {
      // Plain ASCII text runs on eight bytes at a time, then byte by byte.
      while (end_ - p_ >= 8 && plain8(p_)) p_ += 8;
      while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) break;
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        raw = std::string_view(start, p_ - start);
        ++p_;
        return !high || base::text::is_valid_utf8(raw);
      }
      if (c < 0x20) return false;
      high = high || c >= 0x80;
      ++p_;
      if (c != '\\') continue;
      escaped = true;
      if (p_ == end_) return false;
      char e = *p_++;
      if (e == 'u') {
        if (end_ - p_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(p_[i]))) return false;
        }
        p_ += 4;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  // A string, decoded into `out` (replacing what it held).
  bool string(std::string& out) {
    std::string_view raw;
    bool escaped = false;
    if (!raw_string(raw, escaped)) return false;
    out.assign(raw.data(), raw.size());
    return !escaped || unescape(raw, out);
  }

  // A string that must equal `word` to count; `equal` tells whether it did.
  bool string_is(std::string_view word, bool& equal) {
    std::string_view raw;
    bool escaped = false;
    if (!raw_string(raw, escaped)) return false;
    if (!escaped) {
      equal = raw == word;
      return true;
    }
    std::string decoded;
    if (!unescape(raw, decoded)) return false;
    equal = decoded == word;
    return true;
  }

  // A string read past; its escapes are still checked, so that a lone surrogate fails here as
  // it fails the full parser.
  bool skip_string() {
    std::string_view raw;
    bool escaped = false;
    return raw_string(raw, escaped) && (!escaped || unescape(raw, skipped_));
  }

  bool number() {
    ws();
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && digit(*p_)) ++p_;
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    last_number_ = std::string_view(start, p_ - start);
    return finite(last_number_);
  }

  // A whole integer that fits a long.
  bool integer(long& value) {
    if (!number()) return false;
    if (last_number_.find_first_of(".eE") != std::string_view::npos || last_number_.size() > 18) {
      return false;
    }
    return std::from_chars(last_number_.data(), last_number_.data() + last_number_.size(), value)
               .ec == std::errc();
  }

  bool literal(std::string_view word) {
    ws();
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool null() { return literal("null"); }

  bool value() {
    if (++depth_ > 64) return false;
    bool ok = false;
    ws();
    if (p_ == end_) return false;
    switch (*p_) {
      case '"': ok = skip_string(); break;
      case '{': ok = object([this](std::string_view) { return value(); }); break;
      case '[': ok = array([this](std::size_t) { return value(); }); break;
      case 't': ok = literal("true"); break;
      case 'f': ok = literal("false"); break;
      case 'n': ok = literal("null"); break;
      default: ok = number(); break;
    }
    --depth_;
    return ok;
  }

  // An object; member(key) reads each member's value.
  template <class Member>
  bool object(const Member& member) {
    if (!eat('{')) return false;
    if (eat('}')) return true;
    for (;;) {
      std::string_view key;
      bool escaped = false;
      if (!raw_string(key, escaped) || !eat(':')) return false;
      if (escaped) {
        if (!unescape(key, key_buffer_)) return false;
        key = key_buffer_;  // an escaped key: rare, decoded once
      }
      if (!member(key)) return false;
      if (eat(',')) continue;
      return eat('}');
    }
  }

  template <class Element>
  bool array(const Element& element) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    for (std::size_t i = 0;; ++i) {
      if (!element(i)) return false;
      if (eat(',')) continue;
      return eat(']');
    }
  }

 private:
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // A number the full parser takes: one too large for a double is an error there.
  static bool finite(std::string_view number) {
    if (number.size() < 300 && number.find_first_of("eE") == std::string_view::npos) return true;
    return std::isfinite(std::strtod(std::string(number).c_str(), nullptr));
  }

  // Decodes the escapes of a checked raw string; false on a lone surrogate.
  static bool unescape(std::string_view raw, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size();) {
      std::size_t slash = raw.find('\\', i);
      if (slash == std::string_view::npos) slash = raw.size();
      out.append(raw.data() + i, slash - i);
      if (slash == raw.size()) break;
      char e = raw[slash + 1];
      i = slash + 2;
      switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = hex4(raw.substr(i, 4));
          i += 4;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (raw.substr(i, 2) != "\\u") return false;
            std::uint32_t low = hex4(raw.substr(i + 2, 4));
            if (low < 0xDC00 || low > 0xDFFF) return false;
            i += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          out += base::text::from_cp(static_cast<char32_t>(cp));
          break;
        }
        default: out.push_back(e); break;  // '"', '\\' or '/'
      }
    }
    return true;
  }

  static std::uint32_t hex4(std::string_view digits) {
    std::uint32_t cp = 0;
    for (char c : digits) {
      int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
      cp = cp * 16 + static_cast<std::uint32_t>(v);
    }
    return cp;
  }

  const char* p_;
  const char* end_;
  std::string_view last_number_;
  std::string skipped_;
  std::string key_buffer_;
  int depth_ = 0;
};

// A member read at most once: a repeated key leaves the event to the full parser.
struct Once {
  bool seen = false;
  bool take() { return !std::exchange(seen, true); }
};

bool anthropic(Scanner& s, TextDelta& delta) {
  Once type, index, body;
  bool is_delta = false, is_text = false, has_text = false;
  bool ok = s.object([&](std::string_view key) {
    if (key == "type") return type.take() && s.string_is("content_block_delta", is_delta);
    if (key == "index") return index.take() && s.integer(delta.index);
    if (key == "delta") {
      if (!body.take()) return false;
      Once inner_type, text;
      return s.object([&](std::string_view inner) {
        if (inner == "type") return inner_type.take() && s.string_is("text_delta", is_text);
        if (inner == "text") return text.take() && (has_text = s.string(delta.text));
        return s.value();
      });
    }
    return false;  // any other member: not the plain shape
  });
  return ok && s.done() && is_delta && is_text && has_text && index.seen;
}

bool chat(Scanner& s, TextDelta& delta) {
  Once choices;
  bool has_text = false;
  bool ok = s.object([&](std::string_view key) {
    if (key == "usage") return s.null();  // a count is left to the full reading
    if (key != "choices") return s.value();
    if (!choices.take()) return false;
    return s.array([&](std::size_t i) {
      if (i > 0) return s.value();
      Once d, finish;
      return s.object([&](std::string_view field) {
        if (field == "finish_reason") return finish.take() && s.null();
        if (field != "delta") return s.value();
        if (!d.take()) return false;
        Once content;
        return s.object([&](std::string_view part) {
          if (part == "content") return content.take() && (has_text = s.string(delta.text));
          if (part == "role" || part == "refusal") return s.value();
          return false;  // tool calls and anything new: the full reading
        });
      });
    });
  });
  return ok && s.done() && has_text;
}

bool responses(Scanner& s, TextDelta& delta) {
  Once type, text;
  bool is_delta = false, has_text = false;
  bool ok = s.object([&](std::string_view key) {
    if (key == "type") return type.take() && s.string_is("response.output_text.delta", is_delta);
    if (key == "delta") return text.take() && (has_text = s.string(delta.text));
    return s.value();
  });
  return ok && s.done() && is_delta && has_text;
}

}  // namespace
}  // namespace agent::detail

namespace agent {

bool text_delta(std::string_view json, std::string_view api, TextDelta& delta) {
  detail::Scanner s(json);
  if (api == "anthropic") return detail::anthropic(s, delta);
  if (api == "chat") return detail::chat(s, delta);
  if (api == "responses") return detail::responses(s, delta);
  return false;
}

}  // namespace agent
