#pragma once
// The Unicode 16.0 character database, as far as the emoji list needs it: every named code
// point of general category Sm, Sc, Sk or So inside the emoji list's ranges. The system's
// ICU knows an older Unicode, so the table is generated from the Unicode 16.0 data
// (resources/scripts/gen_unicode_symbols.mjs) and kept here.
#include <optional>
#include <span>
#include <string_view>

namespace core {

struct UnicodeSymbol {
  char32_t code_point;
  std::string_view category;  // "Sm", "Sc", "Sk" or "So"
  std::string_view name;      // as the database writes it, in capitals
};

// In code point order.
std::span<const UnicodeSymbol> unicode_symbols();

std::optional<UnicodeSymbol> unicode_symbol(char32_t code_point);

}  // namespace core
