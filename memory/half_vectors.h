#pragma once
// Vectors as the memory stores them: IEEE 754 half-precision floats, little-endian, one after
// another; scores are computed in 32-bit floats.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace memory::detail {

// The half nearest to x (ties to even), as its bits.
std::uint16_t double_to_half(double x);
// Rounds each number to the nearest half.
std::vector<unsigned char> to_half_blob(const std::vector<double>& numbers);
std::vector<float> from_half_blob(std::span<const unsigned char> blob);

}  // namespace memory::detail

namespace memory {

// The dot product of one stored row (`width` halves) with a query of 32-bit floats, converted
// and multiplied a block at a time so that a scan over many rows streams.
float dot_half(const unsigned char* row, const float* query, std::size_t width);

}  // namespace memory
