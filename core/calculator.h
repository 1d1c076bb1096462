#pragma once
// The inline calculator: a sum, a unit or currency conversion or a date phrase typed before "="
// is answered, with where the question starts so that the answer can replace it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/decimal.h"

namespace core {

struct CalcAnswer {
  std::string text;
  std::size_t start;  // code points into the text asked about
  bool operator==(const CalcAnswer&) const = default;
};

// `text` is everything before the caret and ends with "=". Nothing unless its last line holds a
// well-formed question; never throws.
std::optional<CalcAnswer> calculate(std::string_view text);

namespace detail {

// Each answers the line (without its "=") or gives nothing; the start counts code points.
std::optional<CalcAnswer> _arithmetic(std::string_view line);
std::optional<CalcAnswer> _convert(std::string_view line);

// The value rounded half away from zero to `places` decimals, or without them to 6 decimals
// with the zeros at the end dropped (a whole number has no point). Nothing when the value is
// too large to be written with those decimals in 28 significant digits.
std::optional<std::string> _shown(const Decimal& value, bool commas = false,
                                  std::optional<int> places = std::nullopt);

}  // namespace detail

}  // namespace core
