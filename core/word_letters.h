#pragma once
// What a word is made of, as the spelling, grammar and layout checks ask it: ASCII only,
// letters only, capitals.
#include <string_view>

namespace core {

// Every byte below 0x80 (true for "").
bool is_ascii(std::string_view s);
// At least one character, and each a letter of some script.
bool all_letters(std::string_view s);
// Has capitals and no small letters: upper-casing leaves it as it is, lower-casing does not.
bool all_capitals(std::string_view s);
// The first character is a capital.
bool starts_capital(std::string_view s);

}  // namespace core
