#pragma once
// Regular expressions on PCRE2 with UTF, UCP (Unicode \w \b \d) and JIT. A pattern is
// compiled once, when the Regex is made; keep Regex objects static where a pattern is fixed.
// Positions are byte offsets into the subject; the *_cp forms give code-point positions.
// Ill-formed UTF-8 in a subject never matches anything and is passed through unchanged.
// A match that backtracks past PCRE2's match limit (a runaway pattern on long text) throws
// RegexError rather than running for minutes.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct RegexError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace re {
enum Flags : unsigned {
  NONE = 0,
  IGNORECASE = 1u << 0,
  MULTILINE = 1u << 1,
  DOTALL = 1u << 2,
  VERBOSE = 1u << 3,
};
}

class Regex;

// One match. It refers to the subject it was found in, which must outlive it: a search in a
// temporary string does not compile.
class Match {
 public:
  std::string group(std::size_t i = 0) const;  // "" for a group that did not take part
  std::string group(std::string_view name) const;
  bool matched(std::size_t i) const;
  bool matched(std::string_view name) const;
  std::size_t start(std::size_t i = 0) const;  // bytes; npos for a group that did not take part
  std::size_t end(std::size_t i = 0) const;
  std::size_t start_cp(std::size_t i = 0) const;
  std::size_t end_cp(std::size_t i = 0) const;
  std::size_t groups() const;  // number of capture groups, not counting group 0
  std::string_view subject() const { return subject_; }

 private:
  friend class Regex;
  std::string_view subject_;
  std::vector<std::size_t> ovector_;  // pairs of byte offsets, npos where unset
  std::shared_ptr<const void> code_;  // keeps the compiled pattern alive for named lookups
};

class Regex {
 public:
  explicit Regex(std::string_view pattern, unsigned flags = re::NONE);  // throws RegexError
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  std::optional<Match> search(std::string_view subject, std::size_t start_byte = 0) const;
  std::optional<Match> match(std::string_view subject) const;      // anchored at the start
  std::optional<Match> fullmatch(std::string_view subject) const;  // the whole subject
  std::vector<Match> find_all(std::string_view subject) const;
  bool contains(std::string_view subject) const { return search(subject).has_value(); }

  // Matches in a string that dies at the end of the statement would point into freed memory.
  std::optional<Match> search(std::string&& subject, std::size_t start_byte = 0) const = delete;
  std::optional<Match> match(std::string&& subject) const = delete;
  std::optional<Match> fullmatch(std::string&& subject) const = delete;
  std::vector<Match> find_all(std::string&& subject) const = delete;
  // Literals live for the whole run.
  std::optional<Match> search(const char* subject, std::size_t start_byte = 0) const {
    return search(std::string_view(subject), start_byte);
  }
  std::optional<Match> match(const char* subject) const { return match(std::string_view(subject)); }
  std::optional<Match> fullmatch(const char* subject) const {
    return fullmatch(std::string_view(subject));
  }
  std::vector<Match> find_all(const char* subject) const { return find_all(std::string_view(subject)); }

  // Replaces up to count matches (0: all) with what repl returns.
  std::string sub(std::string_view subject, const std::function<std::string(const Match&)>& repl,
                  std::size_t count = 0) const;
  // Template form: \1..\99, \g<1>, \g<name> and \\ as the dynamic language's re.sub reads them.
  std::string sub(std::string_view subject, std::string_view replacement, std::size_t count = 0) const;
  // Splits like re.split: captured groups are kept between the pieces.
  std::vector<std::string> split(std::string_view subject, std::size_t maxsplit = 0) const;

  const std::string& pattern() const { return pattern_; }

 private:
  enum class Anchor { none, start, whole };
  std::optional<Match> run(std::string_view subject, std::size_t start, Anchor anchor,
                           unsigned pcre2_options) const;
  void each_match(std::string_view subject, std::size_t limit,
                  const std::function<void(const Match&)>& on_match) const;

  std::string pattern_;
  std::shared_ptr<const void> code_;
};

// Escapes every character that has a meaning in a pattern.
std::string regex_escape(std::string_view text);

}  // namespace base
