#include "memory/half_vectors.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace memory::detail {
namespace {

std::uint16_t load_le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

float half_to_float(std::uint16_t bits) { return static_cast<float>(std::bit_cast<_Float16>(bits)); }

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
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("f16c") &&
      __builtin_cpu_supports("fma")) {
    return dot_f16c;
  }
#endif
  return dot_portable;
}

}  // namespace

std::vector<unsigned char> to_half_blob(const std::vector<double>& numbers) {
  std::vector<unsigned char> blob;
  blob.reserve(numbers.size() * 2);
  for (double x : numbers) {
    // The direct conversion rounds to nearest once (through float it could round twice).
    auto bits = std::bit_cast<std::uint16_t>(static_cast<_Float16>(x));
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

float dot_half(const unsigned char* row, const float* query, std::size_t width) {
  static const DotFn dot = choose_dot();
  return dot(row, query, width);
}

}  // namespace memory::detail
