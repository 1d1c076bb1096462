// Hand-written because the HTML library available here (gumbo) builds a repaired tree and so
// cannot report the end tags as written, and libxml2 keeps script text as content.
#include "core/html_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/regex.h"
#include "base/text.h"

namespace core {
namespace {

struct NamedReference {
  std::string_view name;
  std::string_view value;
};

constexpr NamedReference kNamedReferences[] = {
#include "core/html_entities.inc"
};

std::optional<std::string_view> named_reference(std::string_view name) {
  auto it = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                             [](const NamedReference& r, std::string_view n) { return r.name < n; });
  if (it != std::end(kNamedReferences) && it->name == name) return it->value;
  return std::nullopt;
}

// What a numeric reference to a C1 control stands for: the Windows-1252 character HTML
// reads it as (0 where the control stays itself).
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool forbidden_code_point(char32_t c) {
  return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) ||
         (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

std::string numeric_reference(std::string_view digits, int radix) {
  std::uint32_t value = 0;
  for (char ch : digits) {
    if (ch == ';') break;
    int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch | 0x20) - 'a' + 10;
    value = std::min<std::uint64_t>(std::uint64_t{value} * radix + d, 0x110000);
  }
  if (value == 0) return "\xEF\xBF\xBD";
  if (value == 0xD) return "\r";
  if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
    return base::text::from_cp(kWindows1252[value - 0x80]);
  }
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return "\xEF\xBF\xBD";
  if (forbidden_code_point(value) && !(value >= 0x80 && value <= 0x9F)) return "";
  return base::text::from_cp(value);
}

std::string reference(const base::Match& m) {
  std::string ref = m.group(1);
  if (ref[0] == '#') {
    bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
    return numeric_reference(std::string_view(ref).substr(hex ? 2 : 1), hex ? 16 : 10);
  }
  if (auto value = named_reference(ref)) return std::string(*value);
  // The longest leading name that HTML accepts without its ";", the rest left as written.
  for (std::size_t n = ref.size() - 1; n > 1; --n) {
    if (auto value = named_reference(std::string_view(ref).substr(0, n))) {
      return std::string(*value) + ref.substr(n);
    }
  }
  return "&" + ref;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// needle is in lower case.
std::size_t find_ascii_nocase(std::string_view hay, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && (hay[i + k] | (is_ascii_letter(hay[i + k]) ? 0x20 : 0)) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string html_unescape(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  static const base::Regex kCharRef(
      R"re(&(#[0-9]+;?|#[xX][0-9a-fA-F]+;?|[^\t\n\f <&#;]{1,32};?))re");
  return kCharRef.sub(text, reference);
}

void HtmlTokenizer::tokenize(std::string_view markup) {
  std::string pending;  // raw text since the last tag
  auto flush_text = [&] {
    if (pending.empty()) return;
    std::string text = html_unescape(base::text::valid_utf8(pending));
    pending.clear();
    if (!text.empty()) on_text(text);
  };

  const std::size_t n = markup.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t lt = markup.find('<', i);
    if (lt == std::string_view::npos) {
      pending.append(markup.substr(i));
      break;
    }
    pending.append(markup.substr(i, lt - i));
    i = lt;
    char next = i + 1 < n ? markup[i + 1] : '\0';

    if (markup.substr(i, 4) == "<!--") {
      std::size_t end = markup.find("-->", i + 4);
      flush_text();
      i = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (next == '!' || next == '?' || (next == '/' && !is_ascii_letter(i + 2 < n ? markup[i + 2] : '\0'))) {
      // Declarations, processing instructions and malformed end tags run to the next ">".
      std::size_t end = markup.find('>', i + 2);
      flush_text();
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    bool end_tag = next == '/';
    std::size_t name_start = i + (end_tag ? 2 : 1);
    if (name_start >= n || !is_ascii_letter(markup[name_start])) {
      pending.push_back('<');  // a lone "<" is text
      ++i;
      continue;
    }
    std::size_t p = name_start;
    while (p < n && !is_tag_space(markup[p]) && markup[p] != '/' && markup[p] != '>' &&
           markup[p] != '\0') {
      ++p;
    }
    std::string tag = ascii_lower(markup.substr(name_start, p - name_start));

    if (end_tag) {
      std::size_t end = markup.find('>', p);
      if (end == std::string_view::npos) break;  // a tag cut off by the end is dropped
      flush_text();
      on_end_tag(tag);
      i = end + 1;
      continue;
    }

    std::vector<HtmlAttribute> attrs;
    bool self_closing = false;
    bool closed = false;
    while (p < n) {
      char c = markup[p];
      if (c == '>') {
        closed = true;
        ++p;
        break;
      }
      if (is_tag_space(c)) {
        ++p;
        continue;
      }
      if (c == '/') {
        if (p + 1 < n && markup[p + 1] == '>') self_closing = true;
        ++p;
        continue;
      }
      std::size_t a = p;
      ++p;  // an attribute name may begin with "=", as HTML allows
      while (p < n && !is_tag_space(markup[p]) && markup[p] != '/' && markup[p] != '>' &&
             markup[p] != '=') {
        ++p;
      }
      HtmlAttribute attr{ascii_lower(markup.substr(a, p - a)), std::nullopt};
      std::size_t q = p;
      while (q < n && is_tag_space(markup[q])) ++q;
      if (q < n && markup[q] == '=') {
        ++q;
        while (q < n && is_tag_space(markup[q])) ++q;
        std::size_t v = q;
        if (q < n && (markup[q] == '"' || markup[q] == '\'')) {
          std::size_t close = markup.find(markup[q], q + 1);
          if (close == std::string_view::npos) {
            p = n;
            break;
          }
          attr.value = html_unescape(base::text::valid_utf8(markup.substr(v + 1, close - v - 1)));
          q = close + 1;
        } else {
          while (q < n && !is_tag_space(markup[q]) && markup[q] != '>') ++q;
          attr.value = html_unescape(base::text::valid_utf8(markup.substr(v, q - v)));
        }
        p = q;
      }
      attrs.push_back(std::move(attr));
    }
    if (!closed) break;
    flush_text();
    on_start_tag(tag, attrs, self_closing);
    i = p;

    if ((tag == "script" || tag == "style") && !self_closing) {
      std::size_t end = find_ascii_nocase(markup, "</" + tag, i);
      if (end == std::string_view::npos) end = n;
      if (end > i) on_text(base::text::valid_utf8(markup.substr(i, end - i)));
      i = end;
    }
  }
  flush_text();
}

}  // namespace core
