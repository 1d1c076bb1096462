#include "core/unicode_symbols.h"

#include <algorithm>
#include <iterator>

namespace core {
namespace {

constexpr UnicodeSymbol kSymbols[] = {
#include "core/unicode_symbols.inc"
};

}  // namespace

std::span<const UnicodeSymbol> unicode_symbols() { return kSymbols; }

std::optional<UnicodeSymbol> unicode_symbol(char32_t code_point) {
  auto it = std::lower_bound(std::begin(kSymbols), std::end(kSymbols), code_point,
                             [](const UnicodeSymbol& s, char32_t c) { return s.code_point < c; });
  if (it == std::end(kSymbols) || it->code_point != code_point) return std::nullopt;
  return *it;
}

}  // namespace core
