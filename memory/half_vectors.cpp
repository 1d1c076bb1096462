#include "memory/half_vectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace memory::detail {
namespace {

std::uint16_t load_le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Halves are converted by hand rather than through _Float16, which not every compiler this tree
// is built with offers on x86.
float half_to_float(std::uint16_t bits) {
  const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
  const std::uint32_t exponent = (bits >> 10) & 0x1fu;
  const std::uint32_t mantissa = bits & 0x3ffu;
  if (exponent == 0x1f) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
  if (exponent == 0) {
    const float tiny = std::ldexp(static_cast<float>(mantissa), -24);  // exact
    return sign != 0 ? -tiny : tiny;
  }
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

float dot_portable(const unsigned char* row, const float* query, std::size_t width) {
  float sum = 0;
  for (std::size_t i = 0; i < width; ++i) sum += half_to_float(load_le16(row + 2 * i)) * query[i];
  return sum;
}

#if defined(__x86_64__)
// x86 is little-endian, so the stored bytes are the halves F16C converts eight at a time.
__attribute__((target("avx2,f16c,fma"))) float dot_f16c(const unsigned char* row,
                                                         const float* query, std::size_t width) {
  __m256 acc0 = _mm256_setzero_ps();
  __m256 acc1 = _mm256_setzero_ps();
  std::size_t i = 0;
  for (; i + 16 <= width; i += 16) {
    __m256 a = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i)));
    __m256 b = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i + 16)));
    acc0 = _mm256_fmadd_ps(a, _mm256_loadu_ps(query + i), acc0);
    acc1 = _mm256_fmadd_ps(b, _mm256_loadu_ps(query + i + 8), acc1);
  }
  __m256 acc = _mm256_add_ps(acc0, acc1);
  __m128 half = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
  half = _mm_hadd_ps(half, half);
  half = _mm_hadd_ps(half, half);
  float sum = _mm_cvtss_f32(half);
  for (; i < width; ++i) sum += _cvtsh_ss(load_le16(row + 2 * i)) * query[i];
  return sum;
}
#endif

using DotFn = float (*)(const unsigned char*, const float*, std::size_t);

DotFn choose_dot() {
#if defined(__x86_64__)
  // F16C is read from CPUID itself: not every compiler's __builtin_cpu_supports knows it.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
  if (__builtin_cpu_supports("avx2") && f16c && __builtin_cpu_supports("fma")) {
    return dot_f16c;
  }
#endif
  return dot_portable;
}

}  // namespace

// Rounds to nearest, ties to even, once: straight from the double, since going through float
// could round twice.
std::uint16_t double_to_half(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000u);
  const std::uint64_t magnitude = bits & 0x7fffffffffffffffull;
  constexpr std::uint64_t INFINITE = 0x7ff0000000000000ull;
  if (magnitude == INFINITE) return sign | 0x7c00u;
  if (magnitude > INFINITE) return sign | 0x7e00u | static_cast<std::uint16_t>((magnitude >> 42) & 0x1ffu);
  // The value is significand × 2^(exponent − 1075).
  int exponent = static_cast<int>(magnitude >> 52);
  std::uint64_t significand = magnitude & ((1ull << 52) - 1);
  if (exponent == 0) {
    exponent = 1;
  } else {
    significand |= 1ull << 52;
  }
  if (significand == 0) return sign;
  const int power = exponent - 1075;
  const int top = power + (63 - std::countl_zero(significand));  // floor(log2(value))
  // The half's step at this size: 2^(top − 10), never below the subnormals' 2^−24.
  const int step = std::max(top - 10, -24);
  const int shift = step - power;  // at least 42
  if (shift >= 64) return sign;    // below a quarter of the smallest half
  std::uint64_t steps = significand >> shift;
  const std::uint64_t rest = significand & ((1ull << shift) - 1);
  const std::uint64_t halfway = 1ull << (shift - 1);
  if (rest > halfway || (rest == halfway && (steps & 1) != 0)) ++steps;
  // Exponent field and mantissa at once: a carry out of the mantissa moves the exponent up.
  const std::uint64_t composed = (static_cast<std::uint64_t>(step + 24) << 10) + steps;
  if (composed >= 0x7c00u) return sign | 0x7c00u;
  return sign | static_cast<std::uint16_t>(composed);
}

std::vector<unsigned char> to_half_blob(const std::vector<double>& numbers) {
  std::vector<unsigned char> blob;
  blob.reserve(numbers.size() * 2);
  for (double x : numbers) {
    const std::uint16_t bits = double_to_half(x);
    blob.push_back(static_cast<unsigned char>(bits & 0xff));
    blob.push_back(static_cast<unsigned char>(bits >> 8));
  }
  return blob;
}

std::vector<float> from_half_blob(std::span<const unsigned char> blob) {
  std::vector<float> out(blob.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = half_to_float(load_le16(blob.data() + 2 * i));
  return out;
}

}  // namespace memory::detail

namespace memory {

float dot_half(const unsigned char* row, const float* query, std::size_t width) {
  static const detail::DotFn dot = detail::choose_dot();
  return dot(row, query, width);
}

}  // namespace memory
