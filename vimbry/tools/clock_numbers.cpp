#include "vimbry/tools/clock_numbers.h"

#include <charconv>
#include <optional>

#include "base/text.h"

namespace vimbry::tools {
namespace {

std::optional<long long> wholeNumber(std::string_view piece) {
  std::string_view digits = piece;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // from_chars takes "-" but not "+".
  if (piece.front() == '+') piece.remove_prefix(1);
  long long value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<long long> clockNumbers(std::string_view text) {
  std::vector<long long> numbers;
  for (const auto& piece : base::text::split(text, ":")) {
    if (piece.empty()) continue;
    if (auto number = wholeNumber(base::text::strip_chars(piece, " \t"))) numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace vimbry::tools
