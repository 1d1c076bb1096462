#include "platform/spelling/spelling_slips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace platform::spell {
namespace {

namespace text = base::text;

constexpr std::size_t LONGEST_SLIP = 48;  // longer words are nobody's slip

// The three letter rows of the US keys and the Hebrew letters on the same keys; a row is
// shifted right against the one above it as on the keyboard.
struct Row {
  std::u32string_view keys;
  double shift;
};
constexpr std::array<Row, 3> US_ROWS{{{U"qwertyuiop", 0.0}, {U"asdfghjkl;", 0.25}, {U"zxcvbnm,./", 0.75}}};
constexpr std::array<Row, 3> HEBREW_ROWS{{{U"/'קראטוןםפ", 0.0},
                                          {U"שדגכעיחלךף", 0.25},
                                          {U"זסבהנמצתץ.", 0.75}}};

// Where each key sits, x along its row and y the row, or none for a letter on no key: looked
// up per letter pair in every edit distance's cells, so placed once.
struct KeyPlace {
  float x = 0, y = 0;
  bool on_keys = false;
};
constexpr char32_t HEBREW_FIRST = U'\u05D0', HEBREW_LAST = U'\u05EA';

struct KeyPlaces {
  std::array<KeyPlace, 128> latin{}, hebrew_ascii{};  // the Hebrew layout has ASCII keys too
  std::array<KeyPlace, HEBREW_LAST - HEBREW_FIRST + 1> hebrew{};

  KeyPlaces() {
    for (Script script : {Script::latin, Script::hebrew}) {
      const auto& rows = script == Script::hebrew ? HEBREW_ROWS : US_ROWS;
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t at = 0; at < rows[r].keys.size(); ++at)
          if (KeyPlace* k = slot(*this, script, rows[r].keys[at]))
            *k = {float(double(at) + rows[r].shift), float(r), true};
    }
  }
  template <class Self>
  static auto slot(Self& self, Script script, char32_t c) -> decltype(&self.latin[0]) {
    if (c < 128) return script == Script::latin ? &self.latin[c] : &self.hebrew_ascii[c];
    if (script == Script::hebrew && c >= HEBREW_FIRST && c <= HEBREW_LAST)
      return &self.hebrew[c - HEBREW_FIRST];
    return nullptr;
  }
};

bool neighbour_keys(Script script, char32_t a, char32_t b) {
  static const KeyPlaces places;
  const KeyPlace* pa = KeyPlaces::slot(places, script, a);
  const KeyPlace* pb = KeyPlaces::slot(places, script, b);
  if (a == b || !pa || !pb || !pa->on_keys || !pb->on_keys) return false;
  const float dx = pa->x - pb->x, dy = pa->y - pb->y;
  return dx * dx + dy * dy <= 1.26f * 1.26f;
}

bool english_vowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u'; }

// Letters English spells one for the other by their sound.
bool english_sounds_alike(char32_t a, char32_t b) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 6> PAIRS{
      {{U'c', U's'}, {U's', U'z'}, {U'c', U'k'}, {U'i', U'y'}, {U'f', U'v'}, {U'g', U'j'}}};
  for (auto [x, y] : PAIRS)
    if ((a == x && b == y) || (a == y && b == x)) return true;
  return false;
}

// A Hebrew letter in its non-final form.
char32_t hebrew_base(char32_t c) {
  switch (c) {
    case U'ך': return U'כ';
    case U'ם': return U'מ';
    case U'ן': return U'נ';
    case U'ף': return U'פ';
    case U'ץ': return U'צ';
    default: return c;
  }
}

bool hebrew_sounds_alike(char32_t a, char32_t b) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 6> PAIRS{
      {{U'ט', U'ת'}, {U'כ', U'ח'}, {U'ק', U'כ'}, {U'א', U'ע'}, {U'ס', U'ש'}, {U'ב', U'ו'}}};
  a = hebrew_base(a), b = hebrew_base(b);
  for (auto [x, y] : PAIRS)
    if ((a == x && b == y) || (a == y && b == x)) return true;
  return false;
}

bool vav_or_yod(char32_t c) { return c == U'ו' || c == U'י'; }
// Full and defective spelling differ inside a word; a ו or י at its end is a suffix.
bool inside(std::u32string_view w, std::size_t at) { return at > 0 && at + 1 < w.size(); }

// One letter of a word written twice in a row at `at`.
bool doubled_at(std::u32string_view w, std::size_t at) {
  return (at > 0 && w[at - 1] == w[at]) || (at + 1 < w.size() && w[at + 1] == w[at]);
}

}  // namespace

SlipModel::SlipModel(Script script, std::vector<std::pair<std::u32string, std::u32string>> rep,
                     SlipCosts costs)
    : script_(script), rep_(std::move(rep)), k_(costs) {}

double SlipModel::substitution(std::u32string_view meant, std::size_t at, char32_t typed,
                               std::size_t unstressed_from) const {
  const char32_t wanted = meant[at];
  // Spelling by sound, unlike a finger's slip, is as likely at the first letter as elsewhere.
  if (script_ == Script::hebrew && hebrew_base(wanted) == hebrew_base(typed)) return k_.final_form;
  if (script_ == Script::hebrew && hebrew_sounds_alike(wanted, typed)) return k_.sounds_alike;
  double c = k_.substitution;
  if (neighbour_keys(script_, wanted, typed)) c = k_.neighbour_key;
  if (script_ == Script::latin) {
    if (english_vowel(wanted) && english_vowel(typed)) {
      c = std::min(c, at >= unstressed_from ? k_.vowel_unstressed : k_.vowel_for_vowel);
      if (at + 1 < meant.size() && meant[at + 1] == U'r') c = std::min(c, k_.vowel_before_r);
    }
    if (english_sounds_alike(wanted, typed)) c = std::min(c, k_.sound_sub);
  }
  return at == 0 ? c + k_.first_letter : c;
}

// Hebrew writes no letter twice but ו and י, so only those are doubled or undoubled by slip.
bool SlipModel::doubles(char32_t c) const { return script_ == Script::latin || vav_or_yod(c); }

double SlipModel::insertion(std::u32string_view typed, std::size_t at) const {
  double c = k_.insertion;
  if (doubled_at(typed, at) && doubles(typed[at]))
    c = k_.doubling;
  else if (script_ == Script::hebrew && vav_or_yod(typed[at]) && inside(typed, at))
    c = k_.full_spelling;
  else if (script_ == Script::latin && at + 1 == typed.size() && typed[at] == U's' && at > 2)
    c = k_.insertion + k_.stray_plural;
  else if ((at > 0 && neighbour_keys(script_, typed[at - 1], typed[at])) ||
           (at + 1 < typed.size() && neighbour_keys(script_, typed[at + 1], typed[at])))
    c = k_.neighbour_key;
  if (script_ == Script::latin && english_vowel(typed[at]) && at > 0)
    c = std::min(c, k_.vowel_insertion);
  return at == 0 ? c + k_.first_letter : c;
}

double SlipModel::omission(std::u32string_view meant, std::size_t at) const {
  double c = k_.omission;
  if (doubled_at(meant, at) && doubles(meant[at]))
    c = k_.doubling;
  else if (script_ == Script::hebrew && vav_or_yod(meant[at]) && inside(meant, at))
    c = k_.full_spelling;
  if (script_ == Script::latin && english_vowel(meant[at]) && at > 0)
    c = std::min(c, k_.vowel_omission);
  if (script_ == Script::latin && meant[at] == U'r' && at > 0 && english_vowel(meant[at - 1]))
    c = std::min(c, k_.r_omission);
  if (script_ == Script::latin && (meant[at] == U'\'' || meant[at] == U'\u2019'))
    c = std::min(c, k_.apostrophe);
  return at == 0 ? c + k_.first_letter : c;
}

double SlipModel::cost(std::u32string_view meant, std::u32string_view typed) const {
  const std::size_t m = meant.size(), n = typed.size();
  if (m > LONGEST_SLIP || n > LONGEST_SLIP) return HUGE_VAL;
  std::array<std::array<double, LONGEST_SLIP + 1>, LONGEST_SLIP + 1> d;
  d[0][0] = 0;
  // A letter's cost to add or leave out depends on its word alone, so it is reckoned once
  // per letter, not once per cell.
  std::array<double, LONGEST_SLIP> omitted, inserted;
  for (std::size_t i = 0; i < m; ++i) omitted[i] = omission(meant, i);
  for (std::size_t j = 0; j < n; ++j) inserted[j] = insertion(typed, j);
  // A letter typed once every letter of the word is (i == m) is one past its end; a last
  // "e" there is a silent e, spelled, not a finger's slip.
  const bool silent_e = script_ == Script::latin && n > 1 && typed[n - 1] == U'e';
  auto insert_cost = [&](std::size_t i, std::size_t j) {
    if (i < m) return inserted[j - 1];
    return silent_e && j == n ? k_.silent_e : inserted[j - 1] + k_.past_end;
  };
  // The first syllable's vowels: its first run of vowels, the letters before it aside.
  std::size_t unstressed_from = 0;
  if (script_ == Script::latin) {
    while (unstressed_from < m && !english_vowel(meant[unstressed_from])) ++unstressed_from;
    while (unstressed_from < m && english_vowel(meant[unstressed_from])) ++unstressed_from;
  }
  for (std::size_t i = 1; i <= m; ++i) d[i][0] = d[i - 1][0] + omitted[i - 1];
  for (std::size_t j = 1; j <= n; ++j) d[0][j] = d[0][j - 1] + insert_cost(0, j);
  for (std::size_t i = 1; i <= m; ++i)
    for (std::size_t j = 1; j <= n; ++j) {
      double best = meant[i - 1] == typed[j - 1]
                        ? d[i - 1][j - 1]
                        : d[i - 1][j - 1] +
                              substitution(meant, i - 1, typed[j - 1], unstressed_from);
      best = std::min(best, d[i - 1][j] + omitted[i - 1]);
      best = std::min(best, d[i][j - 1] + insert_cost(i, j));
      if (i > 1 && j > 1 && meant[i - 1] == typed[j - 2] && meant[i - 2] == typed[j - 1] &&
          meant[i - 1] != meant[i - 2]) {
        const bool vowels = script_ == Script::latin && english_vowel(meant[i - 1]) &&
                            english_vowel(meant[i - 2]);
        best = std::min(best, d[i - 2][j - 2] + (vowels ? k_.swapped_vowels : k_.swapped));
      }
      if (i > 2 && j > 2 && meant[i - 1] == typed[j - 3] && meant[i - 3] == typed[j - 1] &&
          meant[i - 2] == typed[j - 2] && meant[i - 1] != meant[i - 3])
        best = std::min(best, d[i - 3][j - 3] + k_.swapped_across);
      // One letter typed two places late ("thigsn" for "things") or early ("tyhe" for "they").
      if (i > 2 && j > 2 && meant[i - 3] != meant[i - 2] && meant[i - 2] != meant[i - 1] &&
          ((meant[i - 3] == typed[j - 1] && meant[i - 2] == typed[j - 3] &&
            meant[i - 1] == typed[j - 2]) ||
           (meant[i - 1] == typed[j - 3] && meant[i - 3] == typed[j - 2] &&
            meant[i - 2] == typed[j - 1])))
        best = std::min(best, d[i - 3][j - 3] + k_.moved);
      d[i][j] = best;
    }
  return d[m][n];
}

std::vector<std::u32string> SlipModel::rep_variants(std::u32string_view typed) const {
  std::vector<std::u32string> out;
  for (const auto& [from, to] : rep_)
    for (std::size_t at = typed.find(from); at != std::u32string_view::npos;
         at = typed.find(from, at + 1)) {
      std::u32string variant(typed);
      variant.replace(at, from.size(), to);
      out.push_back(std::move(variant));
    }
  return out;
}

// Letters folded by how English spells their sound, in the manner of the classic phonetic
// codes: silent letters dropped, soft and hard c and g told apart, vowels kept only first.
std::u32string SlipModel::sound_key(std::u32string_view w) const {
  if (script_ != Script::latin) return {};
  std::u32string s;
  for (char32_t c : w)
    if (c >= U'a' && c <= U'z') s += c;
  for (std::u32string_view silent : {U"kn", U"gn", U"pn", U"wr", U"ps"})
    if (s.starts_with(silent)) s.erase(0, 1);
  auto at = [&](std::size_t i) -> char32_t { return i < s.size() ? s[i] : U'\0'; };
  auto vowel = [](char32_t c) { return english_vowel(c) || c == U'y'; };
  std::u32string key;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i], next = at(i + 1);
    if (i > 0 && c == s[i - 1] && c != U'c') continue;
    char32_t sound = c;
    switch (c) {
      case U'a': case U'e': case U'i': case U'o': case U'u':
        if (i > 0) continue;
        sound = U'a';
        break;
      case U'b':
        if (i + 1 == s.size() && i > 0 && s[i - 1] == U'm') continue;
        break;
      case U'c':
        if (next == U'h' || (next == U'i' && at(i + 2) == U'a')) sound = U'x';
        else if (next == U'e' || next == U'i' || next == U'y') sound = U's';
        else sound = U'k';
        break;
      case U'd':
        sound = next == U'g' && (at(i + 2) == U'e' || at(i + 2) == U'i') ? U'j' : U't';
        break;
      case U'g':
        if (next == U'h' && !vowel(at(i + 2))) continue;
        sound = next == U'e' || next == U'i' || next == U'y' ? U'j' : U'k';
        break;
      case U'h':
        if (i > 0 && (vowel(s[i - 1]) || std::u32string_view(U"cgpst").find(s[i - 1]) !=
                                               std::u32string_view::npos))
          continue;
        if (!vowel(next)) continue;
        break;
      case U'k':
        if (i > 0 && s[i - 1] == U'c') continue;
        break;
      case U'p':
        if (next == U'h') sound = U'f';
        break;
      case U'q': sound = U'k'; break;
      case U's':
        if (next == U'h' || (next == U'i' && (at(i + 2) == U'o' || at(i + 2) == U'a'))) sound = U'x';
        break;
      case U't':
        if (next == U'i' && (at(i + 2) == U'o' || at(i + 2) == U'a')) sound = U'x';
        else if (next == U'h') sound = U'0';
        break;
      case U'v': sound = U'f'; break;
      case U'w': case U'y':
        if (!vowel(next)) continue;
        break;
      case U'x': key += U'k'; sound = U's'; break;
      case U'z': sound = U's'; break;
      default: break;
    }
    if (key.empty() || key.back() != sound) key += sound;
  }
  return key;
}

std::vector<std::pair<std::u32string, std::u32string>> read_rep_pairs(const std::string& aff) {
  std::vector<std::pair<std::u32string, std::u32string>> pairs;
  std::ifstream in(aff);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag, typed, meant;
    if (!(fields >> tag >> typed >> meant) || tag != "REP") continue;
    if (meant.find('_') != std::string::npos || typed.find_first_of("^$") != std::string::npos ||
        meant.find_first_of("^$") != std::string::npos)
      continue;
    pairs.emplace_back(text::to_u32(text::lower(typed)), text::to_u32(text::lower(meant)));
  }
  return pairs;
}

int edit_distance(std::u32string_view a, std::u32string_view b, int limit) {
  const int m = int(a.size()), n = int(b.size());
  if (std::abs(m - n) > limit) return limit + 1;
  if (m > int(LONGEST_SLIP) || n > int(LONGEST_SLIP)) return limit + 1;
  std::array<std::array<int, LONGEST_SLIP + 1>, LONGEST_SLIP + 1> d;
  for (int i = 0; i <= m; ++i) d[i][0] = i;
  for (int j = 0; j <= n; ++j) d[0][j] = j;
  for (int i = 1; i <= m; ++i) {
    int row_best = i;
    for (int j = 1; j <= n; ++j) {
      int best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                           d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        best = std::min(best, d[i - 2][j - 2] + 1);
      d[i][j] = best;
      row_best = std::min(row_best, best);
    }
    if (row_best > limit) return limit + 1;
  }
  return std::min(d[m][n], limit + 1);
}

}  // namespace platform::spell
