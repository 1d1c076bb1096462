#include "core/secrets.h"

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

// Every English alternative of the pattern holds one of these, in any case; its numbers need
// nine digits at least; its Hebrew words are not ASCII.
constexpr std::string_view SECRET_WORDS[] = {"pass", "pwd",   "user",   "login", "pin",   "cvv",
                                             "api",  "token", "secret", "iban",  "social"};
constexpr int SECRET_DIGITS = 9;

bool cannot_hold_secret(std::string_view text) {
  std::string lowered;
  lowered.reserve(text.size());
  int digits = 0;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
    if (c >= '0' && c <= '9') ++digits;
    lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (digits >= SECRET_DIGITS) return false;
  for (std::string_view word : SECRET_WORDS) {
    if (lowered.find(word) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

bool holds_secret(std::string_view text) { return !cannot_hold_secret(text) && SECRETS().contains(text); }

}  // namespace core
