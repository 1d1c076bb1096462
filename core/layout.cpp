#include "core/layout.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/focused_field.h"
#include "core/keys_role.h"
#include "core/lexicon.h"
#include "core/word_letters.h"

namespace core {

namespace text = base::text;

const KeyMap EN_TO_HE{
    // Top row
    {U'`', U';'}, {U'q', U'/'}, {U'w', U'׳'}, {U'e', U'ק'}, {U'r', U'ר'}, {U't', U'א'},
    {U'y', U'ט'}, {U'u', U'ו'}, {U'i', U'ן'}, {U'o', U'ם'}, {U'p', U'פ'}, {U'[', U']'},
    {U']', U'['}, {U'\\', U'\\'},
    // Home row
    {U'a', U'ש'}, {U's', U'ד'}, {U'd', U'ג'}, {U'f', U'כ'}, {U'g', U'ע'}, {U'h', U'י'},
    {U'j', U'ח'}, {U'k', U'ל'}, {U'l', U'ך'}, {U';', U'ף'}, {U'\'', U','},
    // Bottom row
    {U'z', U'ז'}, {U'x', U'ס'}, {U'c', U'ב'}, {U'v', U'ה'}, {U'b', U'נ'}, {U'n', U'מ'},
    {U'm', U'צ'}, {U',', U'ת'}, {U'.', U'ץ'}, {U'/', U'.'},
};

const KeyMap HE_TO_EN{EN_TO_HE, {{U'\'', U'w'}, {U'״', U'w'}}};

std::optional<std::size_t> KeyMap::slot(char32_t c) {
  if (c < 0x80) return c;
  if (c >= HEBREW_BLOCK && c < HEBREW_BLOCK + 0x80) return 0x80 + (c - HEBREW_BLOCK);
  return std::nullopt;
}

void KeyMap::set(char32_t from, char32_t to) {
  const auto at = slot(from);
  if (!at) throw std::invalid_argument("a key outside ASCII and the Hebrew block");
  if (to_[*at] == 0) ++size_;
  to_[*at] = to;
}

KeyMap::KeyMap(std::initializer_list<std::pair<char32_t, char32_t>> pairs) {
  for (const auto& [from, to] : pairs) set(from, to);
}

KeyMap::KeyMap(const KeyMap& inverse_of,
               std::initializer_list<std::pair<char32_t, char32_t>> extra) {
  for (char32_t c = 0; c < 0x80; ++c)
    if (const auto to = inverse_of.get(c)) set(*to, c);
  for (char32_t c = HEBREW_BLOCK; c < HEBREW_BLOCK + 0x80; ++c)
    if (const auto to = inverse_of.get(c)) set(*to, c);
  for (const auto& [from, to] : extra) set(from, to);
}

std::optional<char32_t> KeyMap::get(char32_t c) const {
  const auto at = slot(c);
  if (!at || to_[*at] == 0) return std::nullopt;
  return to_[*at];
}

namespace {

constexpr std::array<std::string_view, 21> _TLDS{
    "com", "net", "org", "io", "co", "il", "gov", "edu", "ai", "app", "dev",
    "me",  "info", "biz", "tv", "us", "uk", "eu", "de", "fr", "ly"};

const base::Regex& url_re() {
  static const base::Regex re(
      R"re((https?://)?[a-z0-9-]+(\.[a-z0-9-]+)*\.(com|net|org|io|co|il|gov|edu|ai|app|dev|me|info|biz|tv|us|uk|eu|de|fr|ly)(:\d+)?(/\S*)?)re",
      base::re::IGNORECASE);
  return re;
}

bool has_hebrew(std::string_view s) {
  if (is_ascii(s)) return false;
  const std::u32string cps = text::to_u32(s);
  return std::any_of(cps.begin(), cps.end(), detail::_is_hebrew);
}

bool is_blank(std::string_view s) {
  const std::u32string cps = text::to_u32(s);
  return std::all_of(cps.begin(), cps.end(), text::is_space);
}

bool in(std::string_view chars, char c) { return chars.find(c) != std::string_view::npos; }

std::string rstrip_chars(std::string_view s, std::string_view chars) {
  std::size_t end = s.size();
  while (end > 0 && in(chars, s[end - 1])) --end;
  return std::string(s.substr(0, end));
}

// The token with the first occurrence of part replaced.
std::string replace_first(std::string_view token, std::string_view part, std::string_view by) {
  if (part.empty()) return std::string(token);
  const std::size_t at = token.find(part);
  if (at == std::string_view::npos) return std::string(token);
  std::string out(token.substr(0, at));
  out += by;
  out += token.substr(at + part.size());
  return out;
}

const KeyMap& table_for(std::string_view language) { return language == "he" ? EN_TO_HE : HE_TO_EN; }

std::vector<std::string> lines_with_breaks(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\n' && s[i] != '\r') continue;
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    lines.emplace_back(s.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < s.size()) lines.emplace_back(s.substr(start));
  return lines;
}

}  // namespace

std::string hebrew_reading(std::string_view word) { return detail::_translate(text::lower(word), EN_TO_HE); }

namespace detail {

std::string _translate(std::string_view s, const KeyMap& table) {
  std::u32string out;
  for (const char32_t c : text::to_u32(s)) {
    std::optional<char32_t> to = table.get(c);
    if (!to && c >= U'A' && c <= U'Z') {
      to = table.get(c + 32);  // a capital reads as its small letter's key
    } else if (!to && c >= 0x80 && !_is_hebrew(c)) {
      // A character whose small form is more than one character has no key.
      const std::u32string small = text::to_u32(text::lower(text::from_cp(c)));
      if (small.size() == 1 && small[0] != c) to = table.get(small[0]);
    }
    out += to.value_or(c);
  }
  return text::from_u32(out);
}

bool _is_url(std::string_view token) { return url_re().fullmatch(token).has_value(); }

std::vector<std::string> _tokens(std::string_view s) {
  std::vector<std::string> out;
  const std::u32string cps = text::to_u32(s);
  std::size_t start = 0;
  for (std::size_t i = 1; i <= cps.size(); ++i) {
    if (i == cps.size() || text::is_space(cps[i]) != text::is_space(cps[i - 1])) {
      out.push_back(text::from_u32(std::u32string_view(cps).substr(start, i - start)));
      start = i;
    }
  }
  return out;
}

std::string _core(std::string_view token, std::string_view language) {
  if (language != "he") return _strip_punct(token);
  std::size_t first = 0;
  while (first < token.size() && token[first] != ',' && in(PUNCT, token[first])) ++first;
  const std::string start(token.substr(first));
  const std::string core = rstrip_chars(start, PUNCT);
  std::optional<bool> core_real;
  std::optional<int> core_rank;
  for (std::size_t n = start.size(); n > core.size(); --n) {
    const std::string_view longer = std::string_view(start).substr(0, n);
    const std::string_view past = longer.substr(core.size());
    if (!std::all_of(past.begin(), past.end(), [](char c) { return in(",;.", c); })) continue;
    const std::string reading = hebrew_reading(longer);
    if (!_is_hebrew_word(reading)) continue;
    const std::string core_reading = hebrew_reading(core);
    if (!core_real) core_real = _is_hebrew_word(core_reading);
    if (!*core_real) return std::string(longer);
    if (!core_rank) core_rank = _word_rank(core_reading);
    if (_word_rank(reading) < *core_rank) return std::string(longer);
  }
  return core;
}

std::string _flip(std::string_view token, std::string_view language) {
  const std::string part = _core(token, language);
  return replace_first(token, part, _translate(part, table_for(language)));
}

std::pair<std::string, Verdict> _fix_word(std::string_view token,
                                          std::vector<std::string>& languages) {
  const std::string core = _strip_punct(token);
  if (text::length(core) < 2) return {std::string(token), Verdict::cannot_judge};
  if (_personal(core)) return {std::string(token), Verdict::fine};

  if (has_hebrew(core)) {
    if (token.starts_with('-')) return {std::string(token), Verdict::fine};
    const std::u32string cps = text::to_u32(core);
    const bool all_keys = std::all_of(cps.begin(), cps.end(), [](char32_t c) {
      return HE_TO_EN.contains(c) || (c >= U'A' && c <= U'Z');
    });
    if (all_keys) {
      const std::string english = _translate(core, HE_TO_EN);
      const std::string bare = rstrip_chars(english, PUNCT);
      if (_is_english(english) ||
          (bare != english && bare.size() >= 2 && _is_english(bare) && !_is_hebrew_word(core))) {
        if (cps.size() <= 3 && _is_hebrew_word(core)) return {std::string(token), Verdict::cannot_judge};
        languages.push_back("en");
        return {replace_first(token, core, english), Verdict::corrected};
      }
    }
    return {std::string(token), Verdict::fine};
  }

  if (is_ascii(core)) {
    std::string letters = rstrip_chars(core, "'");
    std::erase_if(letters, [](char c) { return in(",;.", c); });
    const bool all_letters = !letters.empty() && std::all_of(letters.begin(), letters.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (all_letters) {
      if (std::any_of(core.begin(), core.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return {std::string(token), Verdict::fine};
      const std::string he_core = _core(token, "he");
      const std::string hebrew = hebrew_reading(he_core);
      const std::string bare = rstrip_chars(hebrew, ",");
      if (_is_english(rstrip_chars(he_core, "'"))) {
        if ((text::length(he_core) <= 3 && _is_hebrew_word(bare)) ||
            (_hebrew_words().contains(bare) && _hebrew_plausible(bare)))
          return {std::string(token), Verdict::cannot_judge};
        return {std::string(token), Verdict::fine};
      }
      if (_is_hebrew_word(bare)) {
        languages.push_back("he");
        return {replace_first(token, he_core, hebrew), Verdict::corrected};
      }
    }
  }

  const std::string he_core = _core(token, "he");
  const bool ascii_letter = std::any_of(he_core.begin(), he_core.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  if (ascii_letter && !_is_url(he_core) && !_hebrew_plausible(hebrew_reading(he_core)))
    return {std::string(token), Verdict::fine};
  return {std::string(token), Verdict::cannot_judge};
}

std::optional<LayoutFix> _fix_layout(std::string_view line) {
  if (_english_words().empty()) return std::nullopt;
  const std::vector<std::string> tokens = _tokens(line);
  std::vector<std::string> languages;
  // A token's own correction is its flip into that language, so it is kept for the flip.
  std::vector<std::optional<LayoutFix>> corrected(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_blank(tokens[i])) continue;
    auto [fixed, verdict] = _fix_word(tokens[i], languages);
    if (verdict == Verdict::fine) return std::nullopt;
    if (verdict == Verdict::corrected) corrected[i] = LayoutFix{std::move(fixed), languages.back()};
  }
  if (languages.empty()) return std::nullopt;
  // The most frequent language; on a tie, the one that came first.
  std::string language = languages.front();
  const auto count = [&](const std::string& l) { return std::count(languages.begin(), languages.end(), l); };
  for (const std::string& l : languages)
    if (count(l) > count(language)) language = l;
  if (language == "he") {
    const std::vector<std::string> words = text::split_ws(line);
    for (std::size_t i = 0; i < words.size() && i < 2; ++i)
      if (words[i].starts_with('-')) return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (is_blank(token) || _is_url(token)) {
      out += token;
    } else if (corrected[i] && corrected[i]->language == language) {
      out += corrected[i]->text;
    } else {
      out += _flip(token, language);
    }
  }
  if (out == line) return std::nullopt;
  return LayoutFix{out, language};
}

std::optional<std::string> _as_url(std::string_view token) {
  if (!has_hebrew(token)) return std::nullopt;
  static const base::Regex dotted(R"re(\w\.\w)re");
  std::string english = _translate(token, HE_TO_EN);
  if (_is_url(english) || dotted.contains(english) ||
      (token.starts_with("ץ") && text::length(token) > 1))
    return english;
  return std::nullopt;
}

std::optional<LayoutFix> _fix_text_line(std::string_view line) {
  const std::vector<std::string> tokens = _tokens(line);
  std::vector<std::optional<std::string>> readings;
  readings.reserve(tokens.size());
  for (const std::string& token : tokens) readings.push_back(_as_url(token));

  for (const auto& reading : readings) {
    if (!reading || _is_url(*reading)) continue;
    const std::size_t dot = reading->rfind('.');
    const std::string ending = text::lower(dot == std::string::npos ? *reading : reading->substr(dot + 1));
    const bool may_grow = std::any_of(_TLDS.begin(), _TLDS.end(),
                                      [&](std::string_view tld) { return tld.starts_with(ending); });
    if (may_grow) continue;
    std::string out;
    for (const std::string& token : tokens) out += has_hebrew(token) ? _translate(token, HE_TO_EN) : token;
    return LayoutFix{out, "en"};
  }

  std::string address;
  for (std::size_t i = 0; i < tokens.size(); ++i) address += readings[i] ? *readings[i] : tokens[i];
  if (auto fix = _fix_layout(address)) return fix;
  if (address == line) return std::nullopt;
  const bool ends_in_space = !line.empty() && text::is_space(text::at(line, -1));
  return LayoutFix{address, ends_in_space && has_hebrew(address) ? "he" : "en"};
}

std::size_t _skip_breaks(std::string_view s, std::size_t offset) {
  const std::u32string cps = text::to_u32(s);
  std::size_t seen = 0;
  for (std::size_t i = 0; i <= cps.size(); ++i) {
    if (seen == offset) return i;
    if (i < cps.size() && cps[i] != U'\n') ++seen;
  }
  return cps.size();
}

std::optional<std::string> _settled(std::string_view expected, int tries, double pause) {
  std::optional<std::string> last;
  for (int i = 0; i < tries; ++i) {
    last = backend().field().focused_text().second;
    if (last && *last == expected) return last;
    base::clock().sleep(pause);
  }
  return last;
}

void _spin(base::Event& stop) {
  const std::u32string frames = text::to_u32(SPINNER);
  for (std::size_t i = 0; !stop.is_set(); ++i) {
    try {
      backend().application().set_status(text::from_cp(frames[i % frames.size()]));
    } catch (const std::exception& e) {
      base::log::failed("Showing the spinner", e);
      break;
    }
    stop.wait(0.12);
  }
  try {
    backend().application().set_status(std::nullopt);
  } catch (const std::exception& e) {
    base::log::failed("Restoring the menu-bar icon", e);
  }
}

}  // namespace detail

std::optional<LayoutFix> fix_text(std::string_view input) {
  const std::string valid = text::valid_utf8(input);
  std::string out;
  std::optional<std::string> language;
  for (const std::string& line : lines_with_breaks(valid)) {
    if (auto fix = detail::_fix_text_line(line)) {
      out += fix->text;
      language = fix->language;
    } else {
      out += line;
    }
  }
  if (!language) return std::nullopt;
  return LayoutFix{out, *language};
}

LayoutFix flip_text(std::string_view input) {
  const std::string valid = text::valid_utf8(input);
  std::size_t hebrew = 0, ascii = 0;
  for (const char32_t c : text::to_u32(valid)) {
    if (detail::_is_hebrew(c)) ++hebrew;
    else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) ++ascii;
  }
  const std::string target = hebrew >= 1 && hebrew >= ascii ? "en" : "he";
  std::string out;
  for (const std::string& token : detail::_tokens(valid)) out += detail::_flip(token, target);
  return LayoutFix{out, target};
}

std::optional<std::string> merge_tail(std::string_view before, std::string_view fixed,
                                      std::string_view now,
                                      const std::optional<std::string>& language) {
  if (now == before) return std::string(fixed);
  if (now.empty() || !now.starts_with(before)) return std::nullopt;
  const std::string_view added = now.substr(before.size());
  std::string out(fixed);
  out += language ? detail::_translate(added, table_for(*language)) : std::string(added);
  return out;
}

DiffSpan diff_span(std::string_view old_text, std::string_view new_text) {
  const std::u32string a = text::to_u32(old_text), b = text::to_u32(new_text);
  std::size_t start = 0;
  while (start < a.size() && start < b.size() && a[start] == b[start]) ++start;
  std::size_t end_a = a.size(), end_b = b.size();
  while (end_a > start && end_b > start && a[end_a - 1] == b[end_b - 1]) --end_a, --end_b;
  return {start, end_a - start, text::from_u32(std::u32string_view(b).substr(start, end_b - start))};
}

RetypePlan retype_plan(std::string_view current, std::string_view wanted) {
  const std::size_t start = diff_span(current, wanted).start;
  return {static_cast<int>(text::length(current) - start),
          text::slice(wanted, static_cast<long>(start))};
}

void replace_tail(std::string_view current, std::string_view wanted) {
  const RetypePlan plan = retype_plan(current, wanted);
  const bool whole = static_cast<std::size_t>(plan.erase) == text::length(current) && !plan.type.empty();
  backend().keys().retype(plan.erase, plan.type, whole);
}

std::string keep_layout(std::string_view old_text, std::string_view rewrite) {
  if (text::strip(rewrite).empty()) return std::string(rewrite);
  const std::string body = text::strip(old_text);
  const std::size_t at = old_text.find(body);
  const std::string_view lead = old_text.substr(0, at);
  const std::string_view trail = old_text.substr(at + body.size());
  std::string out = text::replace_all(text::strip(rewrite), "\r\n", "\n");
  static const base::Regex space_before_break(R"re([ \t]\n)re");
  static const base::Regex spaces_before_break(R"re([ \t]+\n)re");
  if (!space_before_break.contains(old_text)) out = spaces_before_break.sub(out, "\n");
  if (old_text.find("\r\n") != std::string_view::npos) out = text::replace_all(out, "\n", "\r\n");
  return std::string(lead) + out + std::string(trail);
}

}  // namespace core
