#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/regex.h"

#include <pcre2.h>

#include <algorithm>
#include <mutex>

#include "base/text.h"

namespace base {
namespace {

constexpr std::size_t npos = std::string_view::npos;
static_assert(PCRE2_UNSET == npos, "ovector offsets are copied as they are");

// Subjects are never validated or rewritten: the pattern is compiled with
// PCRE2_MATCH_INVALID_UTF, so ill-formed sequences in a subject simply never match, every
// offset stays an offset into the caller's own bytes, and no subject can make PCRE2 fail.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF |
                                     PCRE2_ALT_CIRCUMFLEX;  // (?m)^ also after a final newline

pcre2_code* compile_code(std::string_view pattern, uint32_t options);

// Anchoring passed at match time keeps a match off the JIT, so match and fullmatch use
// variants compiled anchored, each made at its first use.
class AnchoredVariant {
 public:
  ~AnchoredVariant() { pcre2_code_free(code_); }
  const pcre2_code* get(std::string_view pattern, uint32_t options) const {
    std::call_once(once_, [&] { code_ = compile_code(pattern, options); });
    return code_;
  }

 private:
  mutable std::once_flag once_;
  mutable pcre2_code* code_ = nullptr;
};

struct Compiled {
  pcre2_code* code = nullptr;
  uint32_t pairs = 1;  // group 0 plus the capture groups
  std::string pattern;
  uint32_t options = 0;
  AnchoredVariant at_start;
  AnchoredVariant whole;
  ~Compiled() { pcre2_code_free(code); }
};

const Compiled& compiled(const std::shared_ptr<const void>& p) {
  if (!p) throw RegexError("regex used after being moved from");
  return *static_cast<const Compiled*>(p.get());
}

std::string pcre2_message(int code) {
  PCRE2_UCHAR buf[256];
  const int n = pcre2_get_error_message(code, buf, sizeof buf);
  return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<char*>(buf), n);
}

// Match data and a JIT stack for the calling thread: a const Regex is shared between
// threads, so nothing a match writes may live in it.
struct ThreadMatchState {
  pcre2_match_data* data = nullptr;
  uint32_t pairs = 0;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;

  ThreadMatchState() {
    context = pcre2_match_context_create(nullptr);
    // Patterns with deep backtracking on long page texts need more than the default 32 KiB.
    jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (context && jit_stack) pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ~ThreadMatchState() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(jit_stack);
  }
  pcre2_match_data* data_for(uint32_t need) {
    if (need > pairs) {
      pcre2_match_data_free(data);
      data = pcre2_match_data_create(need, nullptr);
      if (!data) throw RegexError("out of memory for match data");
      pairs = need;
    }
    return data;
  }
};

ThreadMatchState& thread_state() {
  thread_local ThreadMatchState state;
  return state;
}

// One parsed piece of a replacement template: literal text, or a group to insert.
struct TemplatePiece {
  std::string literal;
  std::size_t group = npos;
};

std::size_t group_number(const Compiled& c, std::string_view name) {
  const std::string z(name);
  const int n = pcre2_substring_number_from_name(c.code, reinterpret_cast<PCRE2_SPTR>(z.c_str()));
  return n < 0 ? npos : static_cast<std::size_t>(n);
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads a replacement template the way the dynamic language's re.sub does.
std::vector<TemplatePiece> parse_template(std::string_view t, const Compiled& c) {
  std::vector<TemplatePiece> pieces(1);
  auto add_group = [&](std::size_t g, std::string_view spelled) {
    if (g == npos || g >= c.pairs) throw RegexError("invalid group reference " + std::string(spelled));
    pieces.push_back({"", g});
    pieces.push_back({});
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\') {
      pieces.back().literal += t[i];
      continue;
    }
    if (i + 1 >= t.size()) throw RegexError("bad escape (end of template)");
    const char e = t[++i];
    switch (e) {
      case '\\': pieces.back().literal += '\\'; continue;
      case 'a': pieces.back().literal += '\a'; continue;
      case 'b': pieces.back().literal += '\b'; continue;
      case 'f': pieces.back().literal += '\f'; continue;
      case 'n': pieces.back().literal += '\n'; continue;
      case 'r': pieces.back().literal += '\r'; continue;
      case 't': pieces.back().literal += '\t'; continue;
      case 'v': pieces.back().literal += '\v'; continue;
      default: break;
    }
    if (e == 'g') {
      const std::size_t close = t.find('>', i);
      if (i + 1 >= t.size() || t[i + 1] != '<' || close == npos) throw RegexError("missing group name in template");
      const std::string_view ref = t.substr(i + 2, close - i - 2);
      std::size_t g = npos;
      if (!ref.empty() && std::all_of(ref.begin(), ref.end(), is_digit))
        g = ref.size() > 9 ? npos : std::stoul(std::string(ref));
      else if (!ref.empty())
        g = group_number(c, ref);
      add_group(g, ref);
      i = close;
    } else if (e == '0' || (is_octal(e) && i + 2 < t.size() && is_octal(t[i + 1]) && is_octal(t[i + 2]))) {
      // An octal escape: \0, \0o, \0oo, or exactly three octal digits.
      std::size_t end = i + 1;
      while (end < t.size() && end < i + 3 && is_octal(t[end])) ++end;
      pieces.back().literal += text::from_cp(static_cast<char32_t>(std::stoul(std::string(t.substr(i, end - i)), nullptr, 8)));
      i = end - 1;
    } else if (is_digit(e)) {
      std::size_t end = i + 1;
      if (end < t.size() && is_digit(t[end])) ++end;
      add_group(std::stoul(std::string(t.substr(i, end - i))), t.substr(i, end - i));
      i = end - 1;
    } else if (is_ascii_letter(e)) {
      throw RegexError(std::string("bad escape \\") + e + " in template");
    } else {
      pieces.back().literal += '\\';
      pieces.back().literal += e;
    }
  }
  return pieces;
}

std::size_t checked_group(const std::vector<std::size_t>& ov, std::size_t i) {
  if (2 * i + 1 >= ov.size()) throw RegexError("no such group: " + std::to_string(i));
  return i;
}

std::size_t named_group(const std::shared_ptr<const void>& code, std::string_view name) {
  const std::size_t g = group_number(compiled(code), name);
  if (g == npos) throw RegexError("no such group: " + std::string(name));
  return g;
}

}  // namespace

// ---- Match ----

std::size_t Match::groups() const { return ovector_.empty() ? 0 : ovector_.size() / 2 - 1; }

bool Match::matched(std::size_t i) const { return 2 * i + 1 < ovector_.size() && ovector_[2 * i] != npos; }

bool Match::matched(std::string_view name) const {
  const std::size_t g = group_number(compiled(code_), name);
  return g != npos && matched(g);
}

std::string Match::group(std::size_t i) const {
  checked_group(ovector_, i);
  if (ovector_[2 * i] == npos) return {};
  return std::string(subject_.substr(ovector_[2 * i], ovector_[2 * i + 1] - ovector_[2 * i]));
}

std::string Match::group(std::string_view name) const { return group(named_group(code_, name)); }

std::size_t Match::start(std::size_t i) const { return ovector_[2 * checked_group(ovector_, i)]; }
std::size_t Match::end(std::size_t i) const { return ovector_[2 * checked_group(ovector_, i) + 1]; }

std::size_t Match::start_cp(std::size_t i) const {
  const std::size_t b = start(i);
  return b == npos ? npos : text::cp_index(subject_, b);
}

std::size_t Match::end_cp(std::size_t i) const {
  const std::size_t b = end(i);
  return b == npos ? npos : text::cp_index(subject_, b);
}

// ---- Regex ----

namespace {

pcre2_code* compile_code(std::string_view pattern, uint32_t options) {
  pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
  // Line ends are line feeds alone, as `.`, `$` and `^` read them in the dynamic language.
  pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
  int err = 0;
  PCRE2_SIZE err_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err,
                                   &err_offset, cc);
  pcre2_compile_context_free(cc);
  if (!code)
    throw RegexError("bad pattern at offset " + std::to_string(err_offset) + ": " + pcre2_message(err) + " in \"" +
                     std::string(pattern) + "\"");
  // No JIT (an unsupported platform or no executable memory) leaves the interpreter, which
  // gives the same results.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return code;
}

std::shared_ptr<const void> compile(std::string_view pattern, unsigned flags) {
  uint32_t options = kCompileOptions;
  if (flags & re::IGNORECASE) options |= PCRE2_CASELESS;
  if (flags & re::MULTILINE) options |= PCRE2_MULTILINE;
  if (flags & re::DOTALL) options |= PCRE2_DOTALL;
  if (flags & re::VERBOSE) options |= PCRE2_EXTENDED;
  auto c = std::make_shared<Compiled>();
  c->code = compile_code(pattern, options);
  c->pattern = pattern;
  c->options = options;
  uint32_t captures = 0;
  pcre2_pattern_info(c->code, PCRE2_INFO_CAPTURECOUNT, &captures);
  c->pairs = captures + 1;
  return c;
}

}  // namespace

Regex::Regex(std::string_view pattern, unsigned flags) : pattern_(pattern), code_(compile(pattern, flags)) {}
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Match> Regex::run(std::string_view subject, std::size_t start, Anchor anchor,
                                unsigned pcre2_options) const {
  const Compiled& c = compiled(code_);
  const pcre2_code* code = anchor == Anchor::none    ? c.code
                           : anchor == Anchor::start ? c.at_start.get(c.pattern, c.options | PCRE2_ANCHORED)
                                                     : c.whole.get(c.pattern, c.options | PCRE2_ANCHORED |
                                                                                  PCRE2_ENDANCHORED);
  ThreadMatchState& state = thread_state();
  pcre2_match_data* md = state.data_for(c.pairs);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                             pcre2_options, md, state.context);
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) throw RegexError("regex match failed: " + pcre2_message(rc));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  Match m;
  m.subject_ = subject;
  m.ovector_.assign(ov, ov + 2 * c.pairs);
  m.code_ = code_;
  return m;
}

// Hands up to `limit` (0: all) successive matches to `on_match`, as the dynamic language's
// finditer finds them: an empty match may follow a non-empty one at the same place, but
// after an empty match the next may not be empty there too, so PCRE2 moves on by one code
// point itself.
void Regex::each_match(std::string_view subject, std::size_t limit,
                       const std::function<void(const Match&)>& on_match) const {
  std::size_t pos = 0, done = 0;
  bool after_empty = false;
  while (pos <= subject.size() && (limit == 0 || done < limit)) {
    const auto m = run(subject, pos, Anchor::none, after_empty ? PCRE2_NOTEMPTY_ATSTART : 0);
    if (!m) break;
    on_match(*m);
    after_empty = m->start() == m->end();
    pos = m->end();
    ++done;
  }
}

std::optional<Match> Regex::search(std::string_view subject, std::size_t start_byte) const {
  return run(subject, std::min(start_byte, subject.size()), Anchor::none, 0);
}

std::optional<Match> Regex::match(std::string_view subject) const {
  return run(subject, 0, Anchor::start, 0);
}

std::optional<Match> Regex::fullmatch(std::string_view subject) const {
  return run(subject, 0, Anchor::whole, 0);
}

std::vector<Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> out;
  each_match(subject, 0, [&out](const Match& m) { out.push_back(m); });
  return out;
}

std::string Regex::sub(std::string_view subject, const std::function<std::string(const Match&)>& repl,
                       std::size_t count) const {
  std::string out;
  std::size_t copied = 0;
  each_match(subject, count, [&](const Match& m) {
    out.append(subject.substr(copied, m.start() - copied));
    out += repl(m);
    copied = m.end();
  });
  out.append(subject.substr(copied));
  return out;
}

std::string Regex::sub(std::string_view subject, std::string_view replacement, std::size_t count) const {
  if (replacement.find('\\') == std::string_view::npos) {
    const std::string literal(replacement);
    return sub(subject, [&literal](const Match&) { return literal; }, count);
  }
  const std::vector<TemplatePiece> pieces = parse_template(replacement, compiled(code_));
  return sub(
      subject,
      [&pieces](const Match& m) {
        std::string r;
        for (const auto& p : pieces) r += p.group == npos ? p.literal : m.group(p.group);
        return r;
      },
      count);
}

std::vector<std::string> Regex::split(std::string_view subject, std::size_t maxsplit) const {
  std::vector<std::string> out;
  std::size_t copied = 0;
  each_match(subject, maxsplit, [&](const Match& m) {
    out.emplace_back(subject.substr(copied, m.start() - copied));
    for (std::size_t g = 1; g <= m.groups(); ++g) out.push_back(m.group(g));
    copied = m.end();
  });
  out.emplace_back(subject.substr(copied));
  return out;
}

std::string regex_escape(std::string_view text) {
  // The same set the dynamic language's re.escape escapes, so escaped text reads the same.
  static constexpr std::string_view kSpecial = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace base
