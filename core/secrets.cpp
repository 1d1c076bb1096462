#include "core/secrets.h"

#include <array>
#include <bit>
#include <cstdint>

namespace core {

const base::Regex& SECRETS() {
  // A label's value must start with something other than "$": "password=$PASSWORD" in a
  // pasted script names a variable, not a secret.
  static const base::Regex pattern(
      R"re(\b(?:passwords?|passwd|pwd|user ?name|login|pin|cvv|api[_\- ]?key|token|secret|iban)\s*[:=]\s*[^\s$])re"
      R"re(|\bpassport\b|\bsocial security\b)re"
      R"re(|\b\d{9}\b)re"
      R"re(|\b\d{4}[ \-]?\d{4}[ \-]?\d{4}[ \-]?\d{4}\b)re"
      R"re(|סיסמ|שם משתמש|דרכון|תעודת זהות|ת\.ז|מספר חשבון)re",
      base::re::IGNORECASE);
  return pattern;
}

namespace {

// Every English alternative of the pattern begins with one of these, in any case, where a word
// begins; its numbers need nine digits at least; its Hebrew words are not ASCII.
constexpr std::string_view SECRET_WORDS[] = {"pass", "pwd",   "user",   "login", "pin",   "cvv",
                                             "api",  "token", "secret", "iban",  "social"};
constexpr int SECRET_DIGITS = 9;

constexpr char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// What the pattern's \b counts as a word's characters, among ASCII characters.
constexpr std::array<bool, 128> WORD_CHARACTER = [] {
  std::array<bool, 128> word{};
  for (int c = 0; c < 128; ++c) {
    const char letter = folded(static_cast<char>(c));
    word[static_cast<std::size_t>(c)] = (c >= '0' && c <= '9') || (letter >= 'a' && letter <= 'z') || c == '_';
  }
  return word;
}();

// For each ASCII character, which of SECRET_WORDS begin with it in either case (bit i for the
// i-th word), so that the quick pass compares words only where one can begin.
constexpr std::array<std::uint16_t, 128> WORDS_BEGINNING_WITH = [] {
  std::array<std::uint16_t, 128> begins{};
  for (int c = 0; c < 128; ++c) {
    for (std::size_t i = 0; i < std::size(SECRET_WORDS); ++i) {
      if (SECRET_WORDS[i][0] == folded(static_cast<char>(c)))
        begins[static_cast<std::size_t>(c)] |= static_cast<std::uint16_t>(1u << i);
    }
  }
  return begins;
}();
static_assert(std::size(SECRET_WORDS) <= 16);

bool folded_word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (folded(text[at + i]) != word[i]) return false;
  }
  return true;
}

// One pass over the text, allocating nothing: it runs for every text the memory is offered.
// The words are compared only where a word begins, as the pattern's \b before each asks.
bool cannot_hold_secret(std::string_view text) {
  int digits = 0;
  bool in_word = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto u = static_cast<unsigned char>(text[at]);
    if (u >= 0x80) return false;
    if (u >= '0' && u <= '9' && ++digits >= SECRET_DIGITS) return false;
    if (!in_word) {
      for (unsigned words = WORDS_BEGINNING_WITH[u]; words != 0; words &= words - 1) {
        if (folded_word_at(text, at, SECRET_WORDS[std::countr_zero(words)])) return false;
      }
    }
    in_word = WORD_CHARACTER[u];
  }
  return true;
}

}  // namespace

bool holds_secret(std::string_view text) { return !cannot_hold_secret(text) && SECRETS().contains(text); }

}  // namespace core
