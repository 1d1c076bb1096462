#include "core/spelling_role.h"

#include "base/text.h"

namespace core {

Texts Spelling::guesses_in_context(const std::string& text, long start, long length,
                                   const std::string& language) {
  return guesses(base::text::slice(text, start, start + length), language);
}

std::optional<std::string> Spelling::correction_in_context(const std::string& text, long start,
                                                           long length,
                                                           const std::string& language) {
  return correction(base::text::slice(text, start, start + length), language);
}

}  // namespace core
