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

}  // namespace core
