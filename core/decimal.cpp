#include "core/decimal.h"

#include <cstring>
#include <new>

// Values are held with room for 60 digits so that typed numbers are read exactly; results are
// rounded to the 28 digits of the working context.
#define DECNUMDIGITS 60
#include <decNumber.h>

namespace core {

struct DecimalOps {
  static decNumber* num(Decimal& d) { return reinterpret_cast<decNumber*>(d.storage_.data()); }
  static const decNumber* num(const Decimal& d) {
    return reinterpret_cast<const decNumber*>(d.storage_.data());
  }
};

namespace {

static_assert(sizeof(decNumber) <= 64 && alignof(decNumber) <= 8,
              "the storage of Decimal must hold a decNumber of DECNUMDIGITS digits");

constexpr int WORKING_DIGITS = 28;
// The signals that make a result no answer at all.
constexpr std::uint32_t FAILURES = DEC_Division_by_zero | DEC_Division_impossible |
                                   DEC_Division_undefined | DEC_Insufficient_storage |
                                   DEC_Invalid_context | DEC_Invalid_operation | DEC_Overflow |
                                   DEC_Conversion_syntax;

decContext context(int digits, rounding mode) {
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_BASE);
  ctx.traps = 0;  // signals are read from status; a trap would raise SIGFPE
  ctx.digits = digits;
  ctx.emax = 999999;
  ctx.emin = -999999;
  ctx.round = mode;
  ctx.clamp = 0;
  return ctx;
}

decContext working() { return context(WORKING_DIGITS, DEC_ROUND_HALF_EVEN); }

const decNumber* num(const Decimal& d) { return DecimalOps::num(d); }
decNumber* num(Decimal& d) { return DecimalOps::num(d); }

template <class Op>
std::optional<Decimal> binary(const Decimal& a, const Decimal& b, Op op) {
  decContext ctx = working();
  Decimal out;
  op(num(out), num(a), num(b), &ctx);
  if (ctx.status & FAILURES) return std::nullopt;
  return out;
}

// The coefficient's digits, most significant first.
std::string coefficient(const decNumber* n) {
  std::string digits(static_cast<std::size_t>(n->digits), '0');
  decNumberGetBCD(n, reinterpret_cast<std::uint8_t*>(digits.data()));
  for (char& c : digits) c = static_cast<char>('0' + c);
  return digits;
}

std::string grouped(std::string_view whole) {
  std::string out;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  return out;
}

}  // namespace

Decimal::Decimal() { decNumberZero(num(*this)); }

Decimal::Decimal(std::int32_t value) { decNumberFromInt32(num(*this), value); }

std::optional<Decimal> Decimal::parse(std::string_view text) {
  if (text.empty() || text.size() > 200) return std::nullopt;
  // decNumber also reads "Infinity" and "NaN"; a typed number is digits only.
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
  }
  std::string s(text);
  if (s.back() == '.') s.pop_back();  // "5." is five; decNumber wants digits after a point
  decContext ctx = context(DECNUMDIGITS, DEC_ROUND_HALF_EVEN);
  Decimal out;
  decNumberFromString(num(out), s.c_str(), &ctx);
  if (ctx.status & FAILURES) return std::nullopt;
  return out;
}

bool Decimal::is_zero() const { return decNumberIsZero(num(*this)); }
bool Decimal::is_negative() const { return decNumberIsNegative(num(*this)); }
bool Decimal::is_finite() const { return decNumberIsFinite(num(*this)); }

bool Decimal::is_integral() const {
  if (!is_finite()) return false;
  decContext ctx = context(DECNUMDIGITS, DEC_ROUND_HALF_EVEN);
  Decimal whole;
  decNumberToIntegralValue(num(whole), num(*this), &ctx);
  return compare(whole) == 0;
}

Decimal Decimal::abs() const {
  Decimal out;
  decNumberCopyAbs(num(out), num(*this));
  return out;
}

Decimal Decimal::negated() const {
  Decimal out;
  decNumberCopyNegate(num(out), num(*this));
  return out;
}

int Decimal::compare(const Decimal& other) const {
  decContext ctx = context(DECNUMDIGITS, DEC_ROUND_HALF_EVEN);
  Decimal result;
  decNumberCompare(num(result), num(*this), num(other), &ctx);
  if (result.is_zero()) return 0;
  return result.is_negative() ? -1 : 1;
}

std::optional<std::int64_t> Decimal::to_integer(std::int64_t limit) const {
  if (!is_integral()) return std::nullopt;
  const decNumber* n = num(*this);
  if (n->digits + n->exponent > 18) return std::nullopt;
  // An integral value may carry zeros after the point ("11.0" is 110 with exponent -1).
  std::string digits = coefficient(n);
  if (n->exponent < 0) {
    const auto point = static_cast<std::ptrdiff_t>(digits.size()) + n->exponent;
    digits.resize(point > 0 ? static_cast<std::size_t>(point) : 0);
  }
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  for (int i = 0; i < n->exponent; ++i) value *= 10;
  if (is_negative()) value = -value;
  if (value > limit || value < -limit) return std::nullopt;
  return value;
}

std::optional<std::string> Decimal::fixed(int places, bool commas) const {
  if (!is_finite() || places < 0) return std::nullopt;
  decContext ctx = context(WORKING_DIGITS, DEC_ROUND_HALF_UP);  // ties away from zero
  Decimal quantum;
  decNumberFromInt32(num(quantum), 1);
  num(quantum)->exponent = -places;
  Decimal rounded;
  decNumberQuantize(num(rounded), num(*this), num(quantum), &ctx);
  if (ctx.status & FAILURES) return std::nullopt;
  const decNumber* r = num(rounded);
  std::string digits = coefficient(r);
  const auto decimals = static_cast<std::size_t>(places);
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - decimals);
  std::string out = (rounded.is_negative() && !rounded.is_zero()) ? "-" : "";
  out += commas ? grouped(whole) : whole;
  if (decimals > 0) {
    out += '.';
    out += digits.substr(digits.size() - decimals);
  }
  return out;
}

std::optional<Decimal> add(const Decimal& a, const Decimal& b) { return binary(a, b, decNumberAdd); }
std::optional<Decimal> subtract(const Decimal& a, const Decimal& b) {
  return binary(a, b, decNumberSubtract);
}
std::optional<Decimal> multiply(const Decimal& a, const Decimal& b) {
  return binary(a, b, decNumberMultiply);
}
std::optional<Decimal> divide(const Decimal& a, const Decimal& b) {
  return binary(a, b, decNumberDivide);
}
std::optional<Decimal> power(const Decimal& base, const Decimal& exponent) {
  return binary(base, exponent, decNumberPower);
}

}  // namespace core
