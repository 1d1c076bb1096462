#include "core/word_letters.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace core {

namespace text = base::text;

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool all_letters(std::string_view s) {
  const std::u32string cps = text::to_u32(s);
  return !cps.empty() && std::all_of(cps.begin(), cps.end(), text::is_alpha);
}

bool all_capitals(std::string_view s) { return text::upper(s) == s && text::lower(s) != s; }

bool starts_capital(std::string_view s) {
  const std::string first = text::slice(s, 0, 1);
  return !first.empty() && text::upper(first) == first && text::lower(first) != first;
}

}  // namespace core
