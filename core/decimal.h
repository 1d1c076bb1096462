#pragma once
// Decimal numbers for everything the calculator shows: values are computed with 28 significant
// digits, halves rounded to even, and rounded half away from zero only when written out. Binary
// floating point would show 2.675 rounded to two places as 2.67.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class Decimal {
 public:
  Decimal();  // zero
  explicit Decimal(std::int32_t value);

  // A plain decimal as typed: an optional sign, digits with an optional fraction (".5" and "5."
  // too) or an exponent ("1e-05", as number texts of JSON have). Read exactly up to 60 digits.
  static std::optional<Decimal> parse(std::string_view text);

  bool is_zero() const;
  bool is_negative() const;  // a negative zero too
  bool is_finite() const;
  bool is_integral() const;  // finite and without a fraction
  Decimal abs() const;
  Decimal negated() const;
  // -1, 0 or 1; both must be finite.
  int compare(const Decimal& other) const;
  // The value when it is integral and within [-limit, limit].
  std::optional<std::int64_t> to_integer(std::int64_t limit) const;

  // Rounded half away from zero to exactly `places` decimals, in plain digits (no exponent),
  // thousands grouped with "," when asked, a negative zero without its sign. Nothing when the
  // value is not finite or cannot be written with those decimals in 28 significant digits.
  std::optional<std::string> fixed(int places, bool commas = false) const;

 private:
  friend struct DecimalOps;
  alignas(8) std::array<std::uint8_t, 64> storage_{};
};

// Operations in the 28-digit, half-even context. Each gives nothing when the operation signals
// a division by zero, an invalid operation or an overflow; infinities from other operations
// (zero to a negative power) pass on as values, as the arithmetic defines them.
std::optional<Decimal> add(const Decimal& a, const Decimal& b);
std::optional<Decimal> subtract(const Decimal& a, const Decimal& b);
std::optional<Decimal> multiply(const Decimal& a, const Decimal& b);
std::optional<Decimal> divide(const Decimal& a, const Decimal& b);
std::optional<Decimal> power(const Decimal& base, const Decimal& exponent);

}  // namespace core
