#include "base/text.h"

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace base::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kIllFormed = 0x110000;  // never a code point

// Decodes one code point at s[i]. An ill-formed sequence yields kIllFormed and covers its
// maximal subpart (the Unicode recommendation, which ICU and the dynamic language's
// "replace" decoding both follow), so every count below agrees with valid_utf8's output.
inline char32_t decode_raw(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    len = 1;
    return b0;
  }
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (b0 < 0xC2) {
    len = 1;
    return kIllFormed;
  } else if (b0 < 0xE0) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 < 0xF0) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 < 0xF5) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    len = 1;
    return kIllFormed;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      len = k;
      return kIllFormed;
    }
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < lo || b > hi) {
      len = k;
      return kIllFormed;
    }
    cp = (cp << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  len = need + 1;
  return cp;
}

// As decode_raw, with an ill-formed sequence read as the U+FFFD that replaces it.
inline char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  const char32_t cp = decode_raw(s, i, len);
  return cp == kIllFormed ? kReplacement : cp;
}

inline bool valid_scalar(char32_t cp) { return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF); }

void append_utf8(std::string& out, char32_t cp) {
  if (!valid_scalar(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Byte offset reached after stepping n code points forward from byte pos (clamps at the end).
std::size_t advance(std::string_view s, std::size_t pos, std::size_t n) {
  std::size_t len;
  while (n > 0 && pos < s.size()) {
    decode(s, pos, len);
    pos += len;
    --n;
  }
  return pos;
}

// Resolves start:end the way s[start:end] does on a sequence of the given length.
std::pair<std::size_t, std::size_t> slice_bounds(long start, std::optional<long> end, std::size_t n) {
  const long len = static_cast<long>(n);
  auto clamp = [len](long i) {
    if (i < 0) i += len;
    return static_cast<std::size_t>(std::clamp(i, 0L, len));
  };
  const std::size_t b = clamp(start);
  const std::size_t e = end ? clamp(*end) : n;
  return {b, std::max(b, e)};
}

struct BreakIteratorCloser {
  void operator()(UBreakIterator* bi) const { ubrk_close(bi); }
};

// Opening a break iterator loads rules; each thread keeps its own, since one is not
// safe to share.
UBreakIterator* character_breaks() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> bi = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU break iterator: ") + u_errorName(status));
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(opened);
  }();
  return bi.get();
}

// The grapheme boundaries of valid UTF-8 text after its start, as byte offsets, handed one
// by one to `on_boundary` until it returns false.
template <typename F>
void grapheme_boundaries(std::string_view valid, F&& on_boundary) {
  if (is_ascii(valid)) {
    // Only CR LF joins two ASCII characters into one cluster.
    for (std::size_t i = 0; i < valid.size();) {
      i += (valid[i] == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n') ? 2 : 1;
      if (!on_boundary(i)) return;
    }
    return;
  }
  // ICU iterates UTF-16 much faster than a UTF-8 UText, so the text is converted and each
  // boundary mapped back to a byte offset while walking both forms in step.
  const std::u16string units = to_u16(valid);
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* bi = character_breaks();
  ubrk_setText(bi, units.data(), static_cast<int32_t>(units.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU break iterator: ") + u_errorName(status));
  std::size_t unit = 0, byte = 0, len;
  for (int32_t b = ubrk_next(bi); b != UBRK_DONE; b = ubrk_next(bi)) {
    while (unit < static_cast<std::size_t>(b)) {
      unit += decode(valid, byte, len) >= 0x10000 ? 2 : 1;
      byte += len;
    }
    if (!on_boundary(byte)) break;
  }
  // The iterator keeps a pointer to `units`; every use sets new text first, so the stale
  // pointer is never read.
}

// Byte offset of the n-th grapheme boundary of valid text (clamps to its size).
std::size_t grapheme_offset(std::string_view valid, std::size_t n) {
  if (n == 0) return 0;
  std::size_t offset = valid.size();
  std::size_t seen = 0;
  grapheme_boundaries(valid, [&](std::size_t b) {
    if (++seen < n) return true;
    offset = b;
    return false;
  });
  return offset;
}

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCaseMap* root_case_map() {
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* opened = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU case map: ") + u_errorName(status));
    return std::unique_ptr<UCaseMap, CaseMapCloser>(opened);
  }();
  return map.get();
}

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view s, CaseFn fn, char (*ascii)(char)) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out) c = ascii(c);
    return out;
  }
  const std::string src = valid_utf8(s);
  std::string out(src.size() + src.size() / 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = fn(root_case_map(), out.data(), static_cast<int32_t>(out.size()), src.data(),
                         static_cast<int32_t>(src.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU case mapping: ") + u_errorName(status));
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  throw std::runtime_error("ICU case mapping: buffer size");
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool in_chars(char32_t c, const std::u32string& set) { return set.find(c) != std::u32string::npos; }

// What is left of valid UTF-8 after dropping leading/trailing code points for which `drop`
// holds, as a view into it.
template <typename Pred>
std::string_view trimmed(std::string_view v, bool left, bool right, Pred drop) {
  std::size_t b = 0, e = v.size(), len;
  if (left) {
    while (b < e && drop(decode(v, b, len))) b += len;
  }
  if (right) {
    while (e > b) {
      std::size_t lead = e - 1;
      while (lead > b && (static_cast<unsigned char>(v[lead]) & 0xC0) == 0x80) --lead;
      if (!drop(decode(v, lead, len))) break;
      e = lead;
    }
  }
  return v.substr(b, e - b);
}

template <typename Pred>
std::string trim(std::string_view s, bool left, bool right, Pred drop) {
  std::string v = valid_utf8(s);
  const std::string_view kept = trimmed(v, left, right, drop);
  const auto b = static_cast<std::size_t>(kept.data() - v.data());
  v.resize(b + kept.size());
  v.erase(0, b);
  return v;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0, len;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (decode_raw(s, i, len) == kIllFormed) return false;
    i += len;
  }
  return true;
}

std::string valid_utf8(std::string_view s) {
  std::size_t i = 0, len;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (decode_raw(s, i, len) == kIllFormed) break;
    i += len;
  }
  if (i == s.size()) return std::string(s);
  std::string out(s.substr(0, i));
  out.reserve(s.size() + 8);
  while (i < s.size()) {
    if (decode_raw(s, i, len) != kIllFormed)
      out.append(s.substr(i, len));
    else
      append_utf8(out, kReplacement);
    i += len;
  }
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t len;
  for (std::size_t i = 0; i < s.size(); i += len) out += decode(s, i, len);
  return out;
}

std::string from_u32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::string from_cp(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::size_t length(std::string_view s) {
  std::size_t n = 0, len;
  for (std::size_t i = 0; i < s.size(); i += len, ++n) decode(s, i, len);
  return n;
}

std::string slice(std::string_view s, long start, std::optional<long> end) {
  std::size_t b, e;
  if (start >= 0 && (!end || *end >= 0)) {
    // No length needed: walk only as far as the slice reaches.
    b = advance(s, 0, static_cast<std::size_t>(start));
    e = end ? (*end <= start ? b : advance(s, b, static_cast<std::size_t>(*end - start))) : s.size();
  } else {
    const auto [cb, ce] = slice_bounds(start, end, length(s));
    b = advance(s, 0, cb);
    e = advance(s, b, ce - cb);
  }
  return valid_utf8(s.substr(b, e - b));
}

char32_t at(std::string_view s, long i) {
  if (i < 0) i += static_cast<long>(length(s));
  if (i < 0) return 0;
  const std::size_t pos = advance(s, 0, static_cast<std::size_t>(i));
  if (pos >= s.size()) return 0;
  std::size_t len;
  return decode(s, pos, len);
}

std::size_t byte_offset(std::string_view s, std::size_t cp_index) { return advance(s, 0, cp_index); }

std::size_t cp_index(std::string_view s, std::size_t byte_offset) {
  std::size_t n = 0, len;
  for (std::size_t i = 0; i < s.size(); i += len, ++n) {
    decode(s, i, len);
    if (byte_offset < i + len) return n;
  }
  return n;
}

std::size_t grapheme_count(std::string_view s) {
  const std::string valid = valid_utf8(s);
  std::size_t n = 0;
  grapheme_boundaries(valid, [&n](std::size_t) {
    ++n;
    return true;
  });
  return n;
}

std::string grapheme_prefix(std::string_view s, std::size_t n) {
  std::string valid = valid_utf8(s);
  valid.resize(grapheme_offset(valid, n));
  return valid;
}

std::string grapheme_slice(std::string_view s, std::size_t start, std::optional<std::size_t> end) {
  const std::string valid = valid_utf8(s);
  if (end && *end <= start) return {};
  std::size_t b = 0, e = valid.size(), seen = 0;
  const bool bounded = end.has_value();
  grapheme_boundaries(valid, [&](std::size_t boundary) {
    ++seen;
    if (seen == start) b = boundary;
    if (bounded && seen == *end) {
      e = boundary;
      return false;
    }
    return true;
  });
  if (seen < start) return {};
  return valid.substr(b, e - b);
}

std::u16string to_u16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t len;
  for (std::size_t i = 0; i < s.size(); i += len) {
    const char32_t cp = decode(s, i, len);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string from_u16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      append_utf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

std::size_t u16_length(std::string_view s) {
  std::size_t n = 0, len;
  for (std::size_t i = 0; i < s.size(); i += len) n += decode(s, i, len) >= 0x10000 ? 2 : 1;
  return n;
}

std::size_t u16_to_cp(std::string_view s, std::size_t u16_offset) {
  std::size_t units = 0, cps = 0, len;
  for (std::size_t i = 0; i < s.size(); i += len, ++cps) {
    const std::size_t width = decode(s, i, len) >= 0x10000 ? 2 : 1;
    if (units + width > u16_offset) return cps;
    units += width;
  }
  return cps;
}

std::size_t cp_to_u16(std::string_view s, std::size_t cp_offset) {
  std::size_t units = 0, len;
  for (std::size_t i = 0; i < s.size() && cp_offset > 0; i += len, --cp_offset)
    units += decode(s, i, len) >= 0x10000 ? 2 : 1;
  return units;
}

std::string lower(std::string_view s) { return map_case(s, ucasemap_utf8ToLower, ascii_lower); }
std::string upper(std::string_view s) { return map_case(s, ucasemap_utf8ToUpper, ascii_upper); }
std::string casefold(std::string_view s) { return map_case(s, ucasemap_utf8FoldCase, ascii_lower); }

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F);
  // Every other white space lies in these ranges; skipping ICU for the rest (Hebrew letters
  // among them) keeps per-word stripping cheap.
  if (c != 0x85 && c != 0xA0 && (c < 0x1680 || c > 0x3000)) return false;
  // The dynamic language counts White_Space plus the separators U+001C..U+001F (above).
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alpha(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_isalpha(static_cast<UChar32>(c));
}

bool is_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
  return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return is_alpha(c) || is_digit(c);
  return u_isalpha(static_cast<UChar32>(c)) ||
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_hebrew_letter(char32_t c) { return c >= 0x05D0 && c <= 0x05EA; }

std::string strip(std::string_view s) { return trim(s, true, true, is_space); }
std::string_view stripped(std::string_view valid) { return trimmed(valid, true, true, is_space); }
std::string lstrip(std::string_view s) { return trim(s, true, false, is_space); }
std::string rstrip(std::string_view s) { return trim(s, false, true, is_space); }

std::string strip_chars(std::string_view s, std::string_view chars) {
  const std::u32string set = to_u32(chars);
  return trim(s, true, true, [&set](char32_t c) { return in_chars(c, set); });
}

std::vector<std::string> split_ws(std::string_view s) {
  std::vector<std::string> out;
  std::size_t len, word_start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i += len) {
    const bool space = is_space(decode(s, i, len));
    if (space && word_start != std::string_view::npos) {
      out.push_back(valid_utf8(s.substr(word_start, i - word_start)));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = i;
    }
  }
  if (word_start != std::string_view::npos) out.push_back(valid_utf8(s.substr(word_start)));
  return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
  const std::string valid = valid_utf8(s);
  std::string_view v = valid;
  // An empty separator has no pieces to find; the whole text is the one piece.
  if (sep.empty()) return {valid};
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at = v.find(sep); at != std::string_view::npos; at = v.find(sep, from)) {
    out.emplace_back(v.substr(from, at - from));
    from = at + sep.size();
  }
  out.emplace_back(v.substr(from));
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::size_t total = parts.empty() ? 0 : sep.size() * (parts.size() - 1);
  for (const auto& p : parts) total += p.size();
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  const std::string valid = valid_utf8(s);
  std::string_view v = valid;
  std::string out;
  if (from.empty()) {
    // As the dynamic language does: `to` goes before every code point and at the end.
    std::size_t len;
    for (std::size_t i = 0; i < v.size(); i += len) {
      out.append(to);
      decode(v, i, len);
      out.append(v.substr(i, len));
    }
    out.append(to);
    return out;
  }
  std::size_t pos = 0;
  for (std::size_t at = v.find(from); at != std::string_view::npos; at = v.find(from, pos)) {
    out.append(v.substr(pos, at - pos));
    out.append(to);
    pos = at + from.size();
  }
  out.append(v.substr(pos));
  return out;
}

}  // namespace base::text
