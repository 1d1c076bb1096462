#pragma once
// Unicode character classes that phone numbers and names need beyond text.h's.
namespace base::text {

// Any character with a numeric value: the digits of every script, and such as ⅷ, ½ and 五.
bool is_numeric(char32_t c);
// The general categories P* (punctuation).
bool is_punctuation(char32_t c);

}  // namespace base::text
