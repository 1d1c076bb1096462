#include "core/spelling.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <map>
#include <set>
#include <unordered_map>

#include "base/regex.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/grammar.h"
#include "core/layout.h"
#include "core/lexicon.h"
#include "core/settings.h"
#include "core/spelling_role.h"
#include "core/word_letters.h"

namespace core {

namespace text = base::text;

namespace {

// Each word of a pair stands for the other.
constexpr std::pair<std::string_view, std::string_view> CONFUSED_PAIRS[] = {
    {"their", "there"},    {"then", "than"},        {"lose", "loose"},     {"form", "from"},
    {"affect", "effect"},  {"accept", "except"},    {"advice", "advise"},  {"quite", "quiet"},
    {"choose", "chose"},   {"desert", "dessert"},   {"principal", "principle"},
    {"weather", "whether"}, {"piece", "peace"},     {"past", "passed"},    {"threw", "through"},
    {"meat", "meet"},      {"sea", "see"},          {"write", "right"},    {"hear", "here"},
    {"wear", "where"},     {"brake", "break"},      {"weak", "week"},      {"plain", "plane"},
    {"sight", "site"},     {"whole", "hole"},       {"breath", "breathe"}, {"four", "for"},
    {"buy", "bye"},        {"male", "mail"},        {"sale", "sell"},      {"role", "roll"},
    {"fair", "fare"},      {"allowed", "aloud"},    {"אם", "עם"},          {"על", "אל"},
    {"לא", "לו"},          {"כל", "קל"},
};

const std::unordered_map<std::string, std::vector<std::string>>& CONFUSED() {
  static const auto table = [] {
    std::unordered_map<std::string, std::vector<std::string>> t;
    for (const auto& [a, b] : CONFUSED_PAIRS) {
      t[std::string(a)].emplace_back(b);
      t[std::string(b)].emplace_back(a);
    }
    return t;
  }();
  return table;
}

// Two-letter Hebrew words that are always a slip for another.
const std::unordered_map<std::string, std::string>& SLIPS() {
  static const std::unordered_map<std::string, std::string> t{{"כם", "גם"}};
  return t;
}

constexpr std::string_view _KEY_ROWS[] = {"qwertyuiop", "asdfghjkl;", "zxcvbnm,."};
constexpr std::u32string_view NON_FINAL = U"כמנפצ";

// The opening word counts as typed once white space follows it, also after punctuation of its
// own ("hello, ", "hello. "): a sentence of one word may then end the text.
const base::Regex& _SENTENCE_START() {
  static const base::Regex re(
      R"re((?:^|[.!?][\"')\]]*\s+|\n[ \t]*)[\"'(\[]*([a-z][a-z'’]*)(?=[,;:.!?]*[\"')\]]*\s)(?:[^.!?\n]|[.!?](?!\s))*(?:[.!?]+[\"')\]]*[ \t]*)?\n?\z)re");
  return re;
}
const base::Regex& _NOT_AN_END() {
  static const base::Regex re(
      R"re((?i)(?:\b(?:e\.g|i\.e|vs|cf|mr|mrs|ms|dr|prof|st|no|approx)\.|\.\.)[\"')\]]*\s*$)re");
  return re;
}
const base::Regex& _LONE_I() {
  static const base::Regex re(
      R"re((?:^|(?<=[\s\"'(\[“‘]))i(?=(?:['’](?:m|ll|ve|d))?[,.!?;:]?\s+\z))re");
  return re;
}
const base::Regex& _LONE_I_SENT() {
  static const base::Regex re(
      R"re((?:^|(?<=[\s\"'(\[“‘]))i(?=(?:['’](?:m|ll|ve|d))?[,.!?;:]?\s*\z))re");
  return re;
}
// A sentence that ended: a word character, . ! ?, closing quotes or brackets, white space.
const base::Regex& ENDED_SENTENCE() {
  static const base::Regex re(R"re(\w[.!?][\"')\]]*\s*\z)re");
  return re;
}
const base::Regex& ENDED_AND_SPACED() {
  static const base::Regex re(R"re(\w[.!?][\"')\]]*\s+\z)re");
  return re;
}
const base::Regex& SENTENCE_END() {
  static const base::Regex re(R"re([.!?][\"')\]]*\s+)re");
  return re;
}
const base::Regex& ENDS_IN_STOP() {
  static const base::Regex re(R"re([.!?][\"')\]]*\s*\z)re");
  return re;
}
const base::Regex& NAME_AT_END() {
  static const base::Regex re(
      R"re((?:(?<![\w'’@./])(\w+) )?(?<![\w'’@./])(\w+)(?:[^\w\s]*\s+|[^\w\s.]*)$)re");
  return re;
}
const base::Regex& WORD_CHAR() {
  static const base::Regex re(R"re(\w)re");
  return re;
}

bool all_small(std::string_view s) { return text::lower(s) == s && text::upper(s) != s; }
std::string capitalized(std::string_view s) {
  return text::upper(text::slice(s, 0, 1)) + text::slice(s, 1);
}

std::vector<std::string> dictionary() {
  std::vector<std::string> out;
  auto s = settings();
  auto it = s->find("dictionary");
  if (it == s->end() || !it->is_array()) return out;
  for (const auto& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

bool real_word(std::string_view word, std::string_view language) {
  return language == "en" ? _is_english(word) : _is_hebrew_word(word);
}

// A run of non-space characters and where it lies, in code points.
struct Run {
  long start;
  long end;
  std::string text;
};

std::vector<Run> runs_of(const std::u32string& s, long from = 0, long to = -1) {
  if (to < 0) to = static_cast<long>(s.size());
  std::vector<Run> runs;
  long i = from;
  while (i < to) {
    while (i < to && text::is_space(s[i])) ++i;
    if (i >= to) break;
    long j = i;
    while (j < to && !text::is_space(s[j])) ++j;
    runs.push_back({i, j, text::from_u32(s.substr(i, j - i))});
    i = j;
  }
  return runs;
}

// The core of a run (PUNCT off both ends) and where it starts in the text.
std::pair<std::string, long> core_of(const Run& run) {
  const std::u32string r = text::to_u32(run.text);
  const std::u32string punct = text::to_u32(PUNCT);
  std::size_t a = 0, b = r.size();
  while (a < b && punct.find(r[a]) != std::u32string::npos) ++a;
  while (b > a && punct.find(r[b - 1]) != std::u32string::npos) --b;
  return {text::from_u32(r.substr(a, b - a)), run.start + static_cast<long>(a)};
}

// The text with the code points [start, start + length) replaced.
std::string replaced(std::string_view s, long start, long length, std::string_view with) {
  return text::slice(s, 0, start) + std::string(with) + text::slice(s, start + length);
}

// True when some token before `before` (code points) is fine as typed by the layout
// judgement: the word after it then cannot open a wrong-layout stretch.
bool fine_token_before(const std::u32string& s, long before) {
  std::vector<Run> runs = runs_of(s, 0, before);
  std::vector<std::string> languages;
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (detail::_fix_word(it->text, languages).second == Verdict::fine) return true;
  return false;
}

std::string english_reading(std::string_view word) { return detail::_translate(word, HE_TO_EN); }

// Where the sentence that ends the text starts: after the last sentence end that lies before
// the text's end (without trailing white space), within the last line and 400 characters.
long sentence_start(const std::u32string& s) {
  long end = static_cast<long>(s.size());
  while (end > 0 && text::is_space(s[end - 1])) --end;
  long line = end;
  while (line > 0 && s[line - 1] != U'\n') --line;
  long from = std::max(line, end - 400);
  from = std::max(0L, from);
  const std::string window = text::from_u32(s.substr(from, end - from));
  long start = from;
  for (const base::Match& m : SENTENCE_END().find_all(window))
    if (static_cast<long>(m.end_cp()) < end - from) start = from + static_cast<long>(m.end_cp());
  return start;
}

// Ratcliff-Obershelp matching of two short words, as runs of equal, replaced, inserted and
// deleted characters; only the number of runs is needed.
class SequenceMatcher {
 public:
  SequenceMatcher(std::u32string a, std::u32string b) : a_(std::move(a)), b_(std::move(b)) {
    for (std::size_t j = 0; j < b_.size(); ++j) b2j_[b_[j]].push_back(j);
  }

  std::size_t opcode_count() const {
    std::size_t i = 0, j = 0, count = 0;
    for (const auto& [ai, bj, size] : matching_blocks()) {
      if (i < ai || j < bj) ++count;
      i = ai + size;
      j = bj + size;
      if (size) ++count;
    }
    return count;
  }

 private:
  struct Block {
    std::size_t a, b, size;
  };

  Block longest(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) const {
    Block best{alo, blo, 0};
    std::map<std::size_t, std::size_t> j2len;
    for (std::size_t i = alo; i < ahi; ++i) {
      std::map<std::size_t, std::size_t> next;
      auto it = b2j_.find(a_[i]);
      if (it != b2j_.end()) {
        for (std::size_t j : it->second) {
          if (j < blo) continue;
          if (j >= bhi) break;
          auto prev = j ? j2len.find(j - 1) : j2len.end();
          std::size_t k = (j && prev != j2len.end() ? prev->second : 0) + 1;
          next[j] = k;
          if (k > best.size) best = {i - k + 1, j - k + 1, k};
        }
      }
      j2len.swap(next);
    }
    return best;
  }

  std::vector<Block> matching_blocks() const {
    std::vector<std::array<std::size_t, 4>> queue{{0, a_.size(), 0, b_.size()}};
    std::vector<Block> blocks;
    while (!queue.empty()) {
      auto [alo, ahi, blo, bhi] = queue.back();
      queue.pop_back();
      Block m = longest(alo, ahi, blo, bhi);
      if (!m.size) continue;
      blocks.push_back(m);
      if (alo < m.a && blo < m.b) queue.push_back({alo, m.a, blo, m.b});
      if (m.a + m.size < ahi && m.b + m.size < bhi)
        queue.push_back({m.a + m.size, ahi, m.b + m.size, bhi});
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const Block& x, const Block& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
    std::vector<Block> merged;
    for (const Block& b : blocks) {
      if (!merged.empty() && merged.back().a + merged.back().size == b.a &&
          merged.back().b + merged.back().size == b.b) {
        merged.back().size += b.size;
      } else {
        merged.push_back(b);
      }
    }
    merged.push_back({a_.size(), b_.size(), 0});
    return merged;
  }

  std::u32string a_, b_;
  std::unordered_map<char32_t, std::vector<std::size_t>> b2j_;
};

std::optional<std::string> lone_i(std::string_view text, bool sent) {
  if (!setting_on("auto_capitalize")) return std::nullopt;
  for (const std::string& e : dictionary())
    if (text::lower(e) == "i") return std::nullopt;
  const std::string s(text);
  const auto m = (sent ? _LONE_I_SENT() : _LONE_I()).search(s);
  if (!m) return std::nullopt;
  return s.substr(0, m->start()) + "I" + s.substr(m->end());
}

// The fix of the last word of the text, or nothing.
std::optional<std::string> fix_last_word(std::string_view input, bool sent,
                                         const std::optional<std::string>& context,
                                         const Above& above) {
  const std::u32string s = text::to_u32(input);
  long end = static_cast<long>(s.size());
  while (end > 0 && text::is_space(s[end - 1])) --end;
  long begin = end;
  while (begin > 0 && !text::is_space(s[begin - 1])) --begin;
  if (begin == end) return std::nullopt;
  const Run run{begin, end, text::from_u32(s.substr(begin, end - begin))};
  const auto [core, at] = core_of(run);
  if (core.empty()) return std::nullopt;
  const std::string language = detail::_script(core);
  const std::size_t length = text::length(core);
  const bool short_hebrew = length == 2 && language == "he";
  if ((length < 3 && !short_hebrew) || detail::_tagged(run.text) || _personal(core) || all_capitals(core))
    return std::nullopt;

  const std::string typed(input);
  const bool may_open = !fine_token_before(s, begin);
  const bool ended = sent || ENDED_SENTENCE().contains(typed);
  const std::string_view searched = context ? std::string_view(*context) : input;

  std::optional<std::string> fix;
  if (language == "en" && all_letters(core)) {
    if (may_open && _is_hebrew_word(hebrew_reading(core))) return std::nullopt;
    fix = detail::_spelling_in_context("correction", core, "en", searched, at, above, ended).correction;
    if ((!fix || fix->empty()) && all_small(core) && setting_on("auto_capitalize") &&
        !typed.ends_with('.')) {
      const std::vector<std::string> words = text::split_ws(typed);
      const std::size_t n = words.size();
      const std::string last_two =
          detail::_strip_punct(n >= 2 ? words[n - 2] + " " + words[n - 1] : words.back());
      if (!_personal(last_two)) {
        const auto guesses = detail::_spelling_in_context("guesses", core, "en", searched, at).guesses;
        if (!guesses.empty() && text::lower(guesses[0]) == core && guesses[0] != core &&
            !all_capitals(guesses[0]))
          fix = guesses[0];
      }
    }
  } else if (language == "he") {
    if (may_open && _is_english(english_reading(core))) return std::nullopt;
    if (short_hebrew) {
      auto slip = SLIPS().find(core);
      if (slip != SLIPS().end()) {
        fix = slip->second;
      } else if (!detail::_confused(core, searched, at).empty()) {
        fix = detail::_spelling_in_context("correction", core, "he", searched, at, above, ended).correction;
      }
    } else if (NON_FINAL.find(s[at + length - 1]) != std::u32string_view::npos) {
      const char32_t final_form = FINALS[NON_FINAL.find(s[at + length - 1])];
      const std::string finished = text::slice(core, 0, -1) + text::from_cp(final_form);
      if (_is_hebrew_word(finished)) fix = finished;
    }
    if (!fix && !short_hebrew) {
      auto correction =
          detail::_spelling_in_context("correction", core, "he", searched, at, above, ended).correction;
      if (correction && _is_hebrew_word(*correction)) fix = correction;
    }
  } else {
    return std::nullopt;
  }
  if (!fix || fix->empty() || *fix == core || (all_capitals(*fix) && text::length(*fix) > 1))
    return std::nullopt;
  return replaced(input, at, static_cast<long>(length), *fix);
}

std::vector<std::string> distinct(const std::vector<std::string>& items, std::size_t limit,
                                  std::string_view skip) {
  std::vector<std::string> out;
  for (const std::string& i : items) {
    if (i.empty() || i == skip || std::find(out.begin(), out.end(), i) != out.end()) continue;
    out.push_back(i);
    if (out.size() == limit) break;
  }
  return out;
}

bool overlaps(const std::vector<Misspelling>& found, long start, long end) {
  for (const Misspelling& m : found) {
    const long m_end = m.start + static_cast<long>(text::length(m.word));
    if (m.start < end && start < m_end) return true;
  }
  return false;
}

}  // namespace

namespace detail {

std::string _script(std::string_view word) {
  if (word.empty()) return "";
  if (is_ascii(word)) return "en";
  for (char32_t c : text::to_u32(word))
    if (!_is_hebrew(c)) return "";
  return "he";
}

bool _tagged(std::string_view token) {
  const std::u32string t = text::to_u32(token);
  std::size_t i = 0;
  while (i < t.size() && std::u32string_view(U"([{\"'`").find(t[i]) != std::u32string_view::npos) ++i;
  return i < t.size() && !text::is_alnum(t[i]);
}

const std::vector<std::pair<char32_t, char32_t>>& _KEYS_BESIDE() {
  static const auto pairs = [] {
    std::vector<std::pair<char32_t, char32_t>> out;
    for (std::string_view row : _KEY_ROWS) {
      for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        const char32_t a = row[i], b = row[i + 1];
        if (text::is_alpha(a) && text::is_alpha(b)) out.push_back({a, b});
        const auto ha = EN_TO_HE.get(a), hb = EN_TO_HE.get(b);
        if (ha && hb && _is_hebrew(*ha) && _is_hebrew(*hb)) out.push_back({*ha, *hb});
      }
    }
    return out;
  }();
  return pairs;
}

bool _near(std::string_view word, std::string_view other) {
  const std::u32string a = text::to_u32(text::lower(word)), b = text::to_u32(text::lower(other));
  if (a == b) return false;
  const long diff = static_cast<long>(a.size()) - static_cast<long>(b.size());
  if (diff > 1 || diff < -1) return false;
  if (diff == 0) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) at.push_back(i);
    if (at.size() == 1) return true;
    return at.size() == 2 && at[1] == at[0] + 1 && a[at[0]] == b[at[1]] && a[at[1]] == b[at[0]];
  }
  const std::u32string& longer = diff > 0 ? a : b;
  const std::u32string& shorter = diff > 0 ? b : a;
  std::size_t i = 0;
  while (i < shorter.size() && longer[i] == shorter[i]) ++i;
  std::u32string cut = longer;
  cut.erase(i, 1);
  return cut == shorter;
}

std::vector<std::string> _key_slips(const std::string& word) {
  const std::string w = text::lower(word);
  if (_word_rank(w) < RARE_RANK || !_spelled_right(w)) return {};
  const std::u32string u = text::to_u32(w);
  std::set<std::string> seen;
  std::vector<std::pair<int, std::string>> found;
  auto consider = [&](const std::u32string& candidate) {
    const std::string c = text::from_u32(candidate);
    if (c == w || !seen.insert(c).second) return;
    const int rank = _word_rank(c);
    if (rank <= COMMON_RANK_SLIP) found.push_back({rank, c});
  };
  for (std::size_t i = 0; i < u.size(); ++i) {
    for (const auto& [x, y] : _KEYS_BESIDE()) {
      if (u[i] != x && u[i] != y) continue;
      std::u32string c = u;
      c[i] = u[i] == x ? y : x;
      consider(c);
    }
    if (i + 1 < u.size() && u[i] != u[i + 1]) {
      std::u32string c = u;
      std::swap(c[i], c[i + 1]);
      consider(c);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& [rank, c] : found) {
    out.push_back(c);
    if (out.size() == 2) break;
  }
  return out;
}

std::vector<std::string> _confused(const std::string& word, std::string_view text_in, long index) {
  std::vector<std::string> out;
  auto add = [&](const std::string& w) {
    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  };
  auto partner = CONFUSED().find(text::lower(word));
  if (partner != CONFUSED().end())
    for (const std::string& p : partner->second) add(p);
  for (const std::string& slip : _key_slips(word)) add(slip);
  const std::u32string w = text::to_u32(word);
  if (_script(word) == "he" && w.size() > 2 && w[0] == U'י') {
    static const base::Regex after_i(R"re((?:^|\s)אני\s+\z)re");
    if (after_i.contains(text::slice(text_in, 0, index))) {
      const std::string future = "א" + text::from_u32(w.substr(1));
      if (_is_hebrew_word(future)) add(future);
    }
  }
  return out;
}

bool _grammar_slip(std::string_view word, std::string_view other) {
  const std::string a = text::lower(word), b = text::lower(other);
  if (!is_ascii(a) || !is_ascii(b) || !_spelled_right(b)) return false;
  const std::string& shorter = a.size() <= b.size() ? a : b;
  const std::string& longer = a.size() <= b.size() ? b : a;
  if (longer.starts_with(shorter)) {
    const std::string_view rest = std::string_view(longer).substr(shorter.size());
    for (std::string_view suffix : {"s", "es", "d", "ed", "ing", "ly"})
      if (rest == suffix) return true;
  }
  if (a.size() < 2 || b.size() < 2 || a.compare(0, 2, b, 0, 2) != 0) return false;
  if (_word_rank(a) > GRAMMAR_RANK || _word_rank(b) > GRAMMAR_RANK) return false;
  return SequenceMatcher(text::to_u32(a), text::to_u32(b)).opcode_count() <= 3;
}

SpellingAnswer _spelling_in_context(std::string_view kind, const std::string& word,
                                    const std::string& language, std::string_view text_in,
                                    long start, const Above& above, bool ended) {
  Backend& b = backend();
  const bool guesses = kind == "guesses";
  SpellingAnswer answer;
  if (!b.offers(guesses ? Op::guesses_in_context : Op::correction_in_context)) {
    if (guesses) {
      answer.guesses = b.spelling().guesses(word, language);
    } else {
      answer.correction = b.spelling().correction(word, language);
    }
    return answer;
  }
  const std::u32string s = text::to_u32(text_in);
  const long length = static_cast<long>(text::length(word));
  if (start < 0 || start + length > static_cast<long>(s.size()) ||
      text::from_u32(s.substr(start, length)) != word)
    return answer;
  long line_start = start;
  while (line_start > 0 && s[line_start - 1] != U'\n') --line_start;
  long line_end = start + length;
  while (line_end < static_cast<long>(s.size()) && s[line_end] != U'\n') ++line_end;
  const long lo = std::max(line_start, start - 400);
  const long hi = std::min(line_end, start + length + 400);
  const std::string around = text::from_u32(s.substr(lo, hi - lo));
  const long index = start - lo;
  if (guesses) {
    answer.guesses = b.spelling().guesses_in_context(around, index, length, language);
    return answer;
  }
  answer.correction = b.spelling().correction_in_context(around, index, length, language);
  if (answer.correction && !answer.correction->empty()) return answer;
  if (!b.offers(Op::contextual_spelling_choice)) return answer;
  const std::string after = text::from_u32(s.substr(start + length, hi - start - length));
  if (!ended && !WORD_CHAR().contains(after)) return answer;
  std::vector<std::string> candidates;
  const std::vector<std::string> confused = _confused(word, text_in, start);
  if (!confused.empty()) {
    candidates.push_back(word);
    for (const std::string& c : confused) candidates.push_back(starts_capital(word) ? capitalized(c) : c);
  } else {
    std::vector<std::string> letters;
    for (const std::string& g : b.spelling().guesses_in_context(around, index, length, language))
      if (all_letters(g)) letters.push_back(g);
    candidates = distinct(letters, 6, word);
  }
  if (candidates.size() < 2) return answer;
  const std::string conversation = above ? above() : std::string();
  auto chosen = b.spelling().contextual_spelling_choice(around, index, length, language, candidates, conversation);
  if (chosen && std::find(candidates.begin(), candidates.end(), *chosen) != candidates.end())
    answer.correction = chosen;
  return answer;
}

std::optional<std::string> _fix_spelling(std::string_view text_in, bool sent,
                                         const std::optional<std::string>& context,
                                         const Above& above) {
  if (auto f = fix_repeat(text_in)) return f;
  if (auto f = fix_no_need(text_in)) return f;
  if (auto f = fix_prepositions(text_in, sent, context)) return f;
  if (auto f = fix_participle(text_in, context)) return f;
  if (auto f = fix_previous_spelling(text_in, context, above, sent)) return f;
  if (auto f = lone_i(text_in, sent)) return f;
  if (auto f = proper_case(text_in)) return f;
  return fix_last_word(text_in, sent, context, above);
}

bool _slip(std::string_view word) {
  if (!all_small(word) || _spelled_right(word)) return false;
  const std::string language = _script(word);
  if (language.empty()) return false;
  for (const std::string& g : backend().spelling().guesses(std::string(word), language))
    if (_near(word, g) && _word_rank(g) <= COMMON_RANK_SLIP) return true;
  return false;
}

}  // namespace detail

std::optional<std::string> fix_spelling(std::string_view text_in, bool sent,
                                        const std::optional<std::string>& context,
                                        const Above& above) {
  if (auto f = detail::_fix_spelling(text_in, sent, context, above)) return f;
  return fix_sentence(text_in, sent, above);
}

std::optional<std::string> fix_previous_spelling(std::string_view text_in,
                                                 const std::optional<std::string>& context,
                                                 const Above& above, bool sent) {
  if (!backend().offers(Op::contextual_spelling_choice)) return std::nullopt;
  const std::u32string s = text::to_u32(text_in);
  const long from = sentence_start(s);
  std::vector<Run> runs = runs_of(s, from);
  if (!runs.empty() && from > 0 && runs.front().start == from && !text::is_space(s[from - 1]))
    runs.erase(runs.begin());
  const std::string typed(text_in);
  const bool ended = sent || ENDS_IN_STOP().contains(typed);
  const std::string_view searched = context ? std::string_view(*context) : text_in;
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    const auto [core, at] = core_of(runs[i]);
    const std::size_t following = runs.size() - 1 - i;
    const std::vector<std::string> confused = detail::_confused(core, searched, at);
    const bool due = !confused.empty() && (following == 2 || (ended && following < 2));
    if ((text::length(core) < 3 && !due) || !all_letters(core) || all_capitals(core) ||
        detail::_tagged(runs[i].text) || _personal(core))
      continue;
    const std::string language = detail::_script(core);
    if (language.empty()) continue;
    if (real_word(core, language) && !due) continue;
    if (!fine_token_before(s, runs[i].start)) {
      const std::string other = language == "en" ? hebrew_reading(core) : english_reading(core);
      if (real_word(other, language == "en" ? "he" : "en")) continue;
    }
    auto fix = detail::_spelling_in_context("correction", core, language, searched, at, above, ended).correction;
    if (fix && *fix != core && all_letters(*fix) && !all_capitals(*fix))
      return replaced(text_in, at, static_cast<long>(text::length(core)), *fix);
  }
  return std::nullopt;
}

std::optional<std::string> fix_sentence(std::string_view text_in, bool sent, const Above& above) {
  Backend& b = backend();
  if (!b.offers(Op::sentence_spelling)) return std::nullopt;
  const std::string typed(text_in);
  if (!sent && !ENDED_AND_SPACED().contains(typed)) return std::nullopt;
  const std::u32string s = text::to_u32(text_in);
  const long from = sentence_start(s);
  const std::vector<Run> runs = runs_of(s, from);
  if (runs.size() < 3) return std::nullopt;
  const long end = runs.back().end;
  const std::string sentence = text::from_u32(s.substr(from, end - from));
  auto answer = b.spelling().sentence_spelling(sentence, above ? above() : std::string());
  if (!answer) return std::nullopt;
  const std::vector<std::string> proposed = text::split_ws(*answer);
  if (proposed.size() != runs.size()) return std::nullopt;

  struct Change {
    long at;
    long length;
    std::string core;
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (proposed[i] == runs[i].text) continue;
    const auto [old_core, at] = core_of(runs[i]);
    std::string new_core = detail::_strip_punct(proposed[i]);
    if (old_core.empty()) return std::nullopt;
    const long lead = at - runs[i].start;
    const long old_length = static_cast<long>(text::length(old_core));
    const std::string prefix = text::slice(runs[i].text, 0, lead);
    const std::string suffix = text::slice(runs[i].text, lead + old_length);
    if (proposed[i] != prefix + new_core + suffix) return std::nullopt;
    if (detail::_tagged(runs[i].text) || _personal(old_core) || all_capitals(old_core)) return std::nullopt;
    if (starts_capital(old_core)) new_core = capitalized(new_core);
    const std::vector<std::string> confused = detail::_confused(old_core, typed, at);
    const std::string lowered = text::lower(new_core);
    const bool is_confused = std::any_of(confused.begin(), confused.end(), [&](const std::string& c) {
      return text::lower(c) == lowered;
    });
    const bool right = detail::_spelled_right(old_core);
    const bool near = detail::_near(old_core, new_core);
    const bool allowed =
        is_confused || (!right && near && detail::_spelled_right(new_core)) ||
        (right && near && _word_rank(old_core) >= SLIP_RANK &&
         _word_rank(new_core) <= COMMON_RANK_SLIP) ||
        detail::_grammar_slip(old_core, new_core);
    if (!allowed) return std::nullopt;
    if (new_core != old_core) changes.push_back({at, old_length, new_core});
  }
  if (changes.empty() || changes.size() > 2) return std::nullopt;
  std::string out(text_in);
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) out = replaced(out, it->at, it->length, it->core);
  return out;
}

std::optional<std::string> proper_case(std::string_view text_in) {
  if (!setting_on("auto_capitalize")) return std::nullopt;
  // The names map with the dictionary's entries laid over it by their lower-case form; looked
  // up one phrase at a time rather than merged, since the map holds thousands of names.
  const std::vector<std::string> entries = dictionary();
  auto name_for = [&](const std::string& lowered) -> std::optional<std::string> {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (text::lower(*it) != lowered || all_capitals(*it)) continue;
      if (*it == capitalized(lowered) && _is_english(lowered)) continue;
      return *it;
    }
    const auto& names = detail::_built_in_names();
    auto it = names.find(lowered);
    if (it == names.end() || all_capitals(it->second)) return std::nullopt;
    return it->second;
  };
  const std::string s(text_in);
  const auto m = NAME_AT_END().search(s);
  if (!m) return std::nullopt;
  struct Look {
    std::size_t from, to;  // bytes
  };
  std::vector<Look> looks;
  if (m->matched(1)) looks.push_back({m->start(1), m->end(2)});
  looks.push_back({m->start(2), m->end(2)});
  for (const Look& look : looks) {
    const std::string typed = s.substr(look.from, look.to - look.from);
    const std::string lowered = text::lower(typed);
    if (lowered == "s") continue;
    const std::optional<std::string> found = name_for(lowered);
    if (!found) continue;
    const std::string& name = *found;
    if (name == typed) return std::nullopt;
    const std::u32string t = text::to_u32(typed), n = text::to_u32(name);
    for (std::size_t i = 0; i < t.size() && i < n.size(); ++i) {
      const std::string tc = text::from_cp(t[i]), nc = text::from_cp(n[i]);
      if (all_capitals(tc) && all_small(nc)) return std::nullopt;
    }
    return s.substr(0, look.from) + name + s.substr(look.to);
  }
  return std::nullopt;
}

std::optional<std::string> capitalize_start(std::string_view text_in) {
  if (!setting_on("auto_capitalize")) return std::nullopt;
  const std::string s(text_in);
  // The sentence under the caret lies on the last line: searching from there keeps a long
  // field from being scanned again at every position.
  std::size_t last = s.size();
  if (last && s[last - 1] == '\n') --last;
  const std::size_t line = s.rfind('\n', last ? last - 1 : 0);
  const std::size_t from = line == std::string::npos ? 0 : line;
  const auto m = _SENTENCE_START().search(s, from);
  if (!m) return std::nullopt;
  const std::string word = m->group(1);
  std::string before = s.substr(0, m->start(1));
  while (!before.empty() && std::string_view("\"')] \t[(").find(before.back()) != std::string_view::npos)
    before.pop_back();
  if (_NOT_AN_END().contains(before)) return std::nullopt;
  for (const std::string& e : dictionary())
    if (e == word && !_is_english(word)) return std::nullopt;
  return s.substr(0, m->start(1)) + text::upper(word.substr(0, 1)) + s.substr(m->start(1) + 1);
}

std::vector<Misspelling> misspellings(std::string_view text_in,
                                      const std::optional<std::string>& context) {
  const std::u32string s = text::to_u32(text_in);
  const std::vector<Run> runs = runs_of(s);
  const std::string_view searched = context ? std::string_view(*context) : text_in;
  std::vector<Misspelling> found;
  std::optional<std::size_t> doubled;  // index in `found` of the doubled word just added
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    if (i > 0) {
      const Run& prev = runs[i - 1];
      const std::string stretch = text::from_u32(s.substr(prev.start, run.end - prev.start));
      if (auto fix = fix_repeat(stretch)) {
        const std::string trailing = text::slice(run.text, text::length(core_of(run).first) +
                                                               (core_of(run).second - run.start));
        if (doubled && *doubled < found.size() && found[*doubled].start + static_cast<long>(text::length(found[*doubled].word)) ==
                           prev.end) {
          Misspelling& m = found[*doubled];
          m.word = text::from_u32(s.substr(m.start, run.end - m.start));
          const std::vector<std::string> words = text::split_ws(m.word);
          m.fixes = {core_of(Run{m.start, m.start, words.front()}).first + trailing};
          continue;
        }
        std::erase_if(found, [&](const Misspelling& m) {
          return m.start + static_cast<long>(text::length(m.word)) > prev.start;
        });
        found.push_back({prev.start, stretch, {*fix}});
        doubled = found.size() - 1;
        continue;
      }
    }
    const auto [word, at] = core_of(run);
    if (text::length(word) < 3 || !all_letters(word) || all_capitals(word) || detail::_tagged(run.text) ||
        _personal(word))
      continue;
    const std::string language = detail::_script(word);
    if (language.empty() || real_word(word, language)) continue;
    std::vector<std::string> fixes;
    const auto guesses = detail::_spelling_in_context("guesses", word, language, searched, at).guesses;
    if (guesses.empty()) continue;
    if (language == "en") {
      auto correction = detail::_spelling_in_context("correction", word, language, searched, at).correction;
      if (correction) fixes.push_back(*correction);
      fixes.insert(fixes.end(), guesses.begin(), guesses.end());
    } else {
      const std::u32string w = text::to_u32(word);
      const auto base_at = NON_FINAL.find(w.back());
      if (base_at != std::u32string_view::npos)
        fixes.push_back(text::from_u32(w.substr(0, w.size() - 1)) + text::from_cp(FINALS[base_at]));
      fixes.insert(fixes.end(), guesses.begin(), guesses.end());
      std::erase_if(fixes, [](const std::string& f) { return !_is_hebrew_word(f); });
    }
    fixes = distinct(fixes, 6, word);
    if (!fixes.empty()) found.push_back({at, word, fixes});
  }
  for (const Edit& e : no_need_edits(text_in)) {
    const long start = static_cast<long>(e.start);
    if (!overlaps(found, start, start + static_cast<long>(text::length(e.phrase))))
      found.push_back({start, e.phrase, e.replacements});
  }
  const long size = static_cast<long>(s.size());
  for (const Edit& e : preposition_edits(searched, true)) {
    const long start = static_cast<long>(e.start);
    const long end = start + static_cast<long>(text::length(e.phrase));
    if (end <= size && !overlaps(found, start, end)) found.push_back({start, e.phrase, e.replacements});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Misspelling& a, const Misspelling& b) { return a.start < b.start; });
  return found;
}

std::optional<std::pair<std::string, std::vector<std::string>>> spelling_options(
    std::string_view text_in, const std::optional<std::string>& context) {
  if (fix_spelling(text_in, false, context)) return std::nullopt;
  const std::vector<Misspelling> found = misspellings(text_in, context);
  if (found.empty()) return std::nullopt;
  const Misspelling& last = found.back();
  const long end = static_cast<long>(text::length(text::rstrip(text_in)));
  if (last.start + static_cast<long>(text::length(last.word)) != end ||
      last.word.find(' ') != std::string::npos)
    return std::nullopt;
  return std::make_pair(last.word, last.fixes);
}

Changed undone(std::string_view before, std::string_view after) {
  const std::u32string s = text::to_u32(before);
  const DiffSpan d = diff_span(before, after);
  long start = static_cast<long>(d.start), end = static_cast<long>(d.start + d.length);
  while (start > 0 && !text::is_space(s[start - 1])) --start;
  while (end < static_cast<long>(s.size()) && !text::is_space(s[end])) ++end;
  const long removed = static_cast<long>(text::split_ws(before).size()) -
                       static_cast<long>(text::split_ws(after).size());
  if (removed > 0 && static_cast<long>(runs_of(s, start, end).size()) <= removed) {
    while (start > 0 && text::is_space(s[start - 1])) --start;
    while (start > 0 && !text::is_space(s[start - 1])) --start;
  }
  Changed changed;
  bool first = true;
  for (const Run& run : runs_of(s, start, end)) {
    const auto [core, at] = core_of(run);
    if (core.empty()) continue;
    if (first) changed.start = at;
    first = false;
    changed.words.push_back(core);
  }
  if (changed.words.size() > 1) {
    const std::string joined = text::join(changed.words, " ");
    const std::string lowered = text::lower(changed.words.front());
    const bool same = std::all_of(changed.words.begin(), changed.words.end(),
                                  [&](const std::string& w) { return text::lower(w) == lowered; });
    if (same || _personal(joined)) changed.words = {joined};
  }
  return changed;
}

}  // namespace core
